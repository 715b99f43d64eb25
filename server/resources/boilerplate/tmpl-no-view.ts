import { clearSearchBar, showToast, Toast } from "@orvanta/api";

// A command without a view: it runs, reports through a toast and is done.
export default async function Command() {
  await clearSearchBar();
  await showToast({ style: Toast.Style.Success, title: "Hello from no view!" });
}
