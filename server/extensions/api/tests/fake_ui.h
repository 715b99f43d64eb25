// A UI service for the server's tests: it keeps what each operation received, as text, and
// answers with futures the test chooses (ready successes unless told otherwise).
#pragma once

#include "server/extensions/api/services.h"

#include <QFuture>

#include <deque>
#include <format>
#include <optional>
#include <string>
#include <vector>

namespace apitest {

// Wraps the value as a success in a future that is already finished, so code that continues on it
// has no need to wait.
template <class T> tsapi::Future<T> ready(T value) {
  return QtFuture::makeReadyValueFuture(tsapi::Result<T>(std::move(value)));
}
inline tsapi::Future<void> readyVoid() { return QtFuture::makeReadyValueFuture(tsapi::Result<void>()); }
// The failure is a value inside a finished future, not an exception. T cannot be deduced from the
// text and must be named, as in readyError<void>("Failed to hide").
template <class T> tsapi::Future<T> readyError(std::string error) {
  return QtFuture::makeReadyValueFuture(tsapi::Result<T>(std::unexpected(std::move(error))));
}

class FakeUI final : public tsapi::AbstractUI {
public:
  using AbstractUI::AbstractUI;

  // One entry per operation, in the order the calls came, with the arguments as text.
  std::vector<std::string> calls;
  // Holds the payload of the latest alert only; a second call overwrites it.
  std::optional<tsapi::ConfirmAlertPayload> alert;
  std::optional<tsapi::DesktopNotification> notification;
  // The answers of the next operations without a value, in order; a ready success when empty.
  std::deque<tsapi::Future<void>> voidAnswers;
  // Not used up by a call: each confirmAlert gets this same future until the test sets another,
  // unlike the queue above.
  tsapi::Future<bool> alertAnswer = ready(true);
  tsapi::Future<std::string> selectedText = ready(std::string("picked"));

  tsapi::Future<void> render(std::string json) override { return record("render " + json); }
  tsapi::Future<void> showToast(std::string id, std::string title, std::string message,
                                tsapi::ToastStyle style) override {
    // The style is written as its number, because std::format does not print an enumeration by
    // itself.
    return record(std::format("showToast {}|{}|{}|{}", id, title, message, int(style)));
  }
  tsapi::Future<void> updateToast(std::string id, std::string title) override {
    return record(std::format("updateToast {}|{}", id, title));
  }
  tsapi::Future<void> hideToast(std::string id) override { return record("hideToast " + id); }
  tsapi::Future<void> showHud(std::string text, bool clearRoot, tsapi::PopToRootType popToRoot) override {
    return record(std::format("showHud {}|{}|{}", text, clearRoot, int(popToRoot)));
  }
  tsapi::Future<void> closeMainWindow(bool clearRoot, tsapi::PopToRootType popToRoot) override {
    return record(std::format("closeMainWindow {}|{}", clearRoot, int(popToRoot)));
  }
  tsapi::Future<void> popToRoot(bool clearSearchBar) override {
    return record(std::format("popToRoot {}", clearSearchBar));
  }
  tsapi::Future<bool> confirmAlert(tsapi::ConfirmAlertPayload payload) override {
    // A payload with many fields is kept whole for the test to examine, so the list gets just the
    // operation's name.
    calls.push_back("confirmAlert");
    alert = std::move(payload);
    return alertAnswer;
  }
  tsapi::Future<void> pushView() override { return record("pushView"); }
  tsapi::Future<void> popView() override { return record("popView"); }
  tsapi::Future<void> setSearchText(std::string text) override { return record("setSearchText " + text); }
  tsapi::Future<std::string> getSelectedText() override {
    calls.push_back("getSelectedText");
    return selectedText;
  }
  tsapi::Future<void> sendDesktopNotification(tsapi::DesktopNotification data) override {
    notification = std::move(data);
    return record("sendDesktopNotification");
  }

private:
  // The call is noted before its answer is chosen, so it appears even when the answer is a
  // failure. With one error queued, the first call gets the error and the second a ready success.
  tsapi::Future<void> record(std::string call) {
    calls.push_back(std::move(call));
    if (voidAnswers.empty())
      return readyVoid();
    // Copying a QFuture shares its state, so an answer the test finishes later still reaches
    // whoever received this copy.
    tsapi::Future<void> answer = voidAnswers.front();
    voidAnswers.pop_front();
    return answer;
  }
};

} // namespace apitest
