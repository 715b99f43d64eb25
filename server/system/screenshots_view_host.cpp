// The screenshot browser's grid, view and actions; see the header.
#include "server/system/screenshots_view_host.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/search/fuzzy_matcher.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/paste_to_focused_window_action.h"

#include <QDesktopServices>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// Null when the context, its services or the screenshot service is missing; callers test the
// result instead of checking each step of the chain.
ScreenshotService *screenshots(ApplicationContext *context) {
  return context && context->services ? context->services->screenshotService() : nullptr;
}

ToastService *toasts(ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

// Drops the message silently when no toast service can be reached, so callers can report a failure
// without checking the context first.
void toast(ApplicationContext *context, const QString &title, ToastStyle style, const QString &message = {}) {
  if (ToastService *service = toasts(context))
    service->setToast(title, style, message);
}

void closeWindow(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->closeWindow();
}

bool supportsPaste(ApplicationContext *context) { return canPasteToFocusedWindow(context ? context->services : nullptr); }

bool isRecording(const Screenshot &shot) { return shot.kind == Screenshot::Recording; }

QString pathText(const std::filesystem::path &path) { return core::pathText(path); }

} // namespace

// --- source ---

const Screenshot *ScreenshotGridSource::at(int item) const {
  // Points into the section's own vector, so the result must not be kept across a rebuild(), which
  // clears and refills that vector. The cell methods below all go through this check and return an
  // empty value for a bad index.
  return item >= 0 && item < count() ? &m_shots[std::size_t(item)] : nullptr;
}

QString ScreenshotGridSource::cellTitle(int item) const {
  const Screenshot *shot = at(item);
  return shot ? QLocale().toString(shot->time.toLocalTime(), QLocale::ShortFormat) : QString();
}

QString ScreenshotGridSource::subtitleOf(const Screenshot &shot) {
  if (!isRecording(shot))
    return QStringLiteral("%1 × %2").arg(shot.size.width()).arg(shot.size.height());
  if (!shot.duration)
    return tr("Screen Recording");
  // A negative duration becomes 0, and the cast cuts the fraction: 59.9 gives 59 and reads "0:59",
  // not "1:00".
  const auto total = static_cast<long long>(std::max(0.0, *shot.duration)); // the fraction dropped
  const long long hours = total / 3600;
  const long long minutes = (total % 3600) / 60;
  const long long seconds = total % 60;
  // Below an hour the minutes are unpadded; from 3600 seconds on, hours lead and minutes get two
  // digits. So 125 gives "2:05" and 3725 gives 1 hour, 2 minutes and 5 seconds, "1:02:05".
  const QString length = total < 3600 ? QStringLiteral("%1:%2").arg(total / 60).arg(seconds, 2, 10, QLatin1Char('0'))
                                      : QStringLiteral("%1:%2:%3")
                                            .arg(hours)
                                            .arg(minutes, 2, 10, QLatin1Char('0'))
                                            .arg(seconds, 2, 10, QLatin1Char('0'));
  return tr("Recording · %1").arg(length);
}

QString ScreenshotGridSource::cellSubtitle(int item) const {
  const Screenshot *shot = at(item);
  return shot ? subtitleOf(*shot) : QString();
}

QString ScreenshotGridSource::cellTooltip(int item) const {
  const Screenshot *shot = at(item);
  return shot ? pathText(shot->path) : QString();
}

std::optional<ImageURL> ScreenshotGridSource::cellIcon(int item) const {
  const Screenshot *shot = at(item);
  if (!shot)
    return std::nullopt;
  // An image serves as its own picture; a recording cannot be shown that way, so it asks for a
  // file thumbnail with the video icon as fallback.
  if (!isRecording(*shot))
    return ImageURL::local(shot->path);
  return ImageURL::fileThumbnail(shot->path).setFallback(ImageURL::builtin(BuiltinIcon::Video));
}

std::unique_ptr<QMimeData> ScreenshotGridSource::createMimeData(int item) {
  const Screenshot *shot = at(item);
  // A drag carries the file's path as clipboard content, the same ClipboardFilePath form that
  // copying and pasting use.
  return shot ? contentToMimeData(ClipboardFilePath{pathText(shot->path)}) : nullptr;
}

std::unique_ptr<ActionPanelState> ScreenshotGridSource::actionPanel(int item) {
  const Screenshot *shot = at(item);
  return shot ? ScreenshotActions::panel(*shot, applicationContext()) : nullptr;
}

// --- model ---

ScreenshotGridModel::ScreenshotGridModel(QObject *parent)
    : SectionGridModel(parent), m_clock([] { return QDate::currentDate(); }) {}

void ScreenshotGridModel::initialize() {
  setColumns(3);
  setAspectRatio(1.6);
  setInset(0.04);
  // The sources are registered by address. They live in a fixed array inside the model, so the
  // addresses hold for the model's lifetime, and rebuild() only changes what the sections contain.
  for (ScreenshotGridSource &section : m_sections)
    addSource(&section);
}

void ScreenshotGridModel::setScreenshots(const std::vector<Screenshot> &shots) {
  // The full list is kept apart from the sections, so a changed search text can be applied, or
  // cleared again, without another scan.
  m_shots = shots;
  rebuild(true);
}

void ScreenshotGridModel::setFilter(const QString &text) {
  // The view passes its text on every push as well as on every edit; an unchanged text must not
  // rebuild, since that would throw the selection back to the first cell.
  if (text == m_text)
    return;
  m_text = text;
  rebuild(false);
}

std::vector<std::size_t> ScreenshotGridModel::matches() const {
  std::vector<std::size_t> kept;
  // Without a search text each position is kept in the provider's order, newest first, and nothing
  // is scored.
  if (m_text.isEmpty()) {
    kept.resize(m_shots.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
      kept[i] = i;
    return kept;
  }
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const std::string query = m_text.toStdString();
  // The query is parsed once and reused for each file.
  const fzf::Query parsed(query, matcher);
  std::vector<std::pair<std::size_t, std::int32_t>> scored;
  for (std::size_t i = 0; i < m_shots.size(); ++i) {
    const std::string name = pathText(m_shots[i].path.filename()).toStdString();
    const std::string date = m_shots[i].time.toString(Qt::ISODate).toStdString();
    // The file name counts fully and the date at 0.8, so a name match outweighs an equally good
    // date match. The date is matched in ISO form, so typing "2024-05" can find files from that
    // month.
    const fuzzy::Match match = matcher.matchWeighted({fzf::WeightedField{name, 1.0}, fzf::WeightedField{date, 0.8}}, parsed);
    if (match.coverage >= fuzzy::kMinCoverage)
      scored.emplace_back(i, match.score);
  }
  // Stable, so files with equal scores stay newest first: scores 10, 30, 10 at positions 0, 1, 2
  // give the order 1, 0, 2.
  std::ranges::stable_sort(scored, [](const auto &a, const auto &b) { return a.second > b.second; });
  for (const auto &[index, score] : scored)
    kept.push_back(index);
  return kept;
}

void ScreenshotGridModel::rebuild(bool keepSelection) {
  // The selection is remembered as a copied path, because the sections are cleared below and
  // positions can shift when files appear or vanish. It has to be read before the clearing.
  std::optional<std::filesystem::path> remembered;
  if (keepSelection) {
    int sourceIndex = -1;
    int sourceItem = -1;
    if (resolveCell(selectedSection(), selectedItem(), sourceIndex, sourceItem) && sourceIndex < 3)
      if (const Screenshot *shot = m_sections[std::size_t(sourceIndex)].at(sourceItem))
        remembered = shot->path;
  }
  for (ScreenshotGridSource &section : m_sections) {
    section.shots().clear();
    section.shots().reserve(m_shots.size());
  }
  m_sections[0].setTitle(tr("Today"));
  m_sections[1].setTitle(tr("Yesterday"));
  m_sections[2].setTitle(tr("Older"));

  // Read once per rebuild, so all files are sorted against the same day even if midnight passes
  // meanwhile.
  const QDate today = m_clock();
  for (const std::size_t index : matches()) {
    const Screenshot &shot = m_shots[index];
    int target = 0;
    if (m_text.isEmpty()) {
      // Days are counted in local time; a file saved at 23:30 UTC belongs to the next day for a
      // user two hours ahead.
      const QDate date = shot.time.toLocalTime().date();
      // With today as 10 May, a file from 10 May goes to section 0, one from 9 May to section 1
      // and one from 8 May to section 2. During a search this step is skipped and all matches land
      // in section 0, which keeps the best match first instead of splitting the ranking by day.
      target = date == today ? 0 : date == today.addDays(-1) ? 1 : 2;
    }
    m_sections[std::size_t(target)].shots().push_back(shot);
  }
  // Replaces the "Today" title set above, as section 0 now holds matches from any day.
  if (!m_text.isEmpty())
    m_sections[0].setTitle(tr("Search Results"));

  // The flag is raised for this reload only and lowered right after. The selection is then set
  // explicitly below, so the reload has to come first.
  resetOnReload = true;
  reload();
  resetOnReload = false;

  if (remembered)
    for (int section = 0; section < 3; ++section) {
      const std::vector<Screenshot> &shots = m_sections[std::size_t(section)].shots();
      // Compared by path alone: a file whose other details changed between scans is still the same
      // selection. It may also turn up in another section, for example after the day changed, so
      // all three are searched.
      const auto found = std::ranges::find(shots, *remembered, &Screenshot::path);
      if (found != shots.end()) {
        select(section, int(found - shots.begin()));
        return;
      }
    }
  // Reached when nothing was to be kept or the remembered file is no longer listed, such as after
  // it was moved to the trash.
  selectFirst();
}

void ScreenshotGridModel::onSelectionCleared() {
  SectionGridModel::onSelectionCleared();
  ApplicationContext *ctx = context();
  if (!ctx || !ctx->navigation)
    return;
  // With no cell selected there is no file to act on, but a panel is still set so that an empty
  // grid can be refreshed from the keyboard.
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ScreenshotActions::addRefresh(*panel);
  ctx->navigation->setActions(std::move(panel), owningView());
}

// --- view ---

ScreenshotsViewHost::ScreenshotsViewHost() : m_model(new ScreenshotGridModel(this)) {}

void ScreenshotsViewHost::initialize() {
  // The model needs its context and owning view before anything can select or clear a cell, since
  // onSelectionCleared() uses both to set the actions.
  m_model->setContext(context(), this);
  m_model->initialize();
  setSearchPlaceholderText(tr("Search screenshots and recordings..."));
  ScreenshotService *service = screenshots(context());
  if (!service)
    return;
  connect(service, &ScreenshotService::loadingChanged, this, [this, service] { setLoading(service->isLoading()); });
  // The view is the receiver, so both connections end with it. Any finished scan updates the grid,
  // including one started by the Refresh action or after a move to the trash.
  connect(service, &ScreenshotService::refreshed, this, [this, service] {
    // The list is taken over even when the result carries an error, because it then still holds
    // the files that could be read.
    m_model->setScreenshots(service->result().screenshots);
    if (service->result().error)
      toast(context(), *service->result().error, ToastStyle::danger);
  });
}

void ScreenshotsViewHost::textChanged(const QString &text) { m_model->setFilter(text); }

void ScreenshotsViewHost::pushed() {
  // Applies any text already in the search field before the scan reports, so the first results
  // arrive filtered. If a scan is already running, refresh() starts no second one and the view is
  // served by the running scan's signal.
  m_model->setFilter(searchText());
  if (ScreenshotService *service = screenshots(context()))
    service->refresh();
}

void ScreenshotsViewHost::reactivated() {
  // Files may have been added or removed while the view was covered. The filter is left as it is,
  // and the rebuild keeps the selected file.
  if (ScreenshotService *service = screenshots(context()))
    service->refresh();
}

QUrl ScreenshotsViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("ScreenshotsView")); }

QVariantMap ScreenshotsViewHost::qmlProperties() const {
  // Cast to the base class so that the variant holds a SectionGridModel pointer rather than one to
  // the derived type.
  return {{QStringLiteral("cmdModel"), QVariant::fromValue(static_cast<SectionGridModel *>(m_model))}};
}

// --- actions ---

std::unique_ptr<ActionPanelState> ScreenshotActions::panel(const Screenshot &shot, ApplicationContext *context) {
  const bool recording = isRecording(shot);
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  // QT_TR_NOOP only marks both texts for translation where they are written; the lookup happens
  // here in tr(), once the kind is known.
  const auto titled = [recording](const char *image, const char *video) { return recording ? tr(video) : tr(image); };
  const ImageURL copyIcon = ImageURL::builtin(BuiltinIcon::CopyClipboard);

  ActionPanelSectionState *first = panel->addSection();
  // The paste action is left out entirely where pasting is not possible, and Copy then leads the
  // section.
  if (supportsPaste(context)) {
    // The lambda holds its own copy of the screenshot. A reference would point into a section's
    // vector, which a refresh can clear while the panel is still open.
    auto paste = std::make_shared<StaticAction>(titled(QT_TR_NOOP("Paste Screenshot"), QT_TR_NOOP("Paste Recording")), copyIcon,
                                                [shot](ApplicationContext *ctx) { pasteOrCopy(shot, true, ctx); });
    paste->primary = true;
    first->addAction(std::move(paste));
  }
  auto copy = std::make_shared<StaticAction>(titled(QT_TR_NOOP("Copy Screenshot"), QT_TR_NOOP("Copy Recording")), copyIcon,
                                             [shot](ApplicationContext *ctx) { pasteOrCopy(shot, false, ctx); });
  copy->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  first->addAction(std::move(copy));

  const std::filesystem::path path = shot.path;
  const QString text = pathText(path);
  ActionPanelSectionState *open = panel->addSection();
  open->addAction(std::make_shared<StaticAction>(
      titled(QT_TR_NOOP("Open Screenshot"), QT_TR_NOOP("Open Recording")), ImageURL::builtin(recording ? BuiltinIcon::Video : BuiltinIcon::Image),
      [text](ApplicationContext *ctx) {
        // The window closes only if the file was handed over to an application; on failure it
        // stays open so that the toast can be seen.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(text)))
          closeWindow(ctx);
        else
          toast(ctx, tr("Could not open file"), ToastStyle::danger);
      }));
  open->addAction(std::make_shared<OpenWithAction>(text));
  open->addAction(std::make_shared<StaticAction>(
      tr("Show in File Browser"), ImageURL::builtin(BuiltinIcon::Folder), [path](ApplicationContext *ctx) {
        // A missing app service is reported like a failed attempt, so the action never ends
        // without a visible outcome where toasts are available.
        AppService *apps = ctx && ctx->services ? ctx->services->appService() : nullptr;
        if (apps && apps->showInFileBrowser(path, true))
          closeWindow(ctx);
        else
          toast(ctx, tr("Could not show file in file browser"), ToastStyle::danger);
      }));

  panel->addSection()->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{text}, tr("Copy File Path")));

  auto trash = std::make_shared<StaticAction>(tr("Move to Trash"), ImageURL::builtin(BuiltinIcon::Trash),
                                              [path](ApplicationContext *ctx) { moveToTrash(path, ctx); });
  trash->style = AbstractAction::Style::Danger;
  panel->addSection()->addAction(std::move(trash));
  // Added last, so that Refresh sits at the bottom of the panel in a section of its own.
  addRefresh(*panel);
  return panel;
}

void ScreenshotActions::addRefresh(ActionPanelState &panel) {
  auto refresh = std::make_shared<StaticAction>(tr("Refresh"), ImageURL::builtin(BuiltinIcon::ArrowClockwise),
                                                [](ApplicationContext *ctx) { refreshWithToasts(ctx); });
  refresh->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RefreshAction)};
  panel.addSection()->addAction(std::move(refresh));
}

void ScreenshotActions::moveToTrash(const std::filesystem::path &path, ApplicationContext *context) {
  // The Recycle Bin on Windows: the file can be restored, nothing is deleted for good.
  if (!QFile::moveToTrash(pathText(path))) {
    toast(context, tr("Could not move file to Trash"), ToastStyle::danger);
    return;
  }
  toast(context, tr("File moved to Trash"), ToastStyle::success);
  // The grid is not edited directly: the new scan no longer finds the file, and the rebuild that
  // follows moves the selection to the first cell.
  if (ScreenshotService *service = screenshots(context))
    service->refresh();
}

void ScreenshotActions::refreshWithToasts(ApplicationContext *context) {
  ScreenshotService *service = screenshots(context);
  ToastService *toastService = toasts(context);
  if (!service || !toastService)
    return;
  toastService->setToast(tr("Refreshing..."), ToastStyle::dynamic);
  // Remembers which toast is ours. The QPointer turns null if that toast is destroyed, so the
  // later comparison never touches a dead object.
  const QPointer<Toast> shown = toastService->current();
  // The connection is held in a shared pointer because the lambda must know it to disconnect
  // itself, yet it is only assigned once connect() returns.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(service, &ScreenshotService::refreshed, toastService,
                                 [connection, shown, service, toastService] {
                                   // One answer per request: without this, each later scan would
                                   // run the handler again.
                                   QObject::disconnect(*connection);
                                   // Another message may have replaced "Refreshing..." during the
                                   // scan; it is left alone and the outcome goes unreported.
                                   if (!shown || toastService->current() != shown.data())
                                     return;
                                   if (const auto &error = service->result().error)
                                     toastService->setToast(tr("Could not refresh all screenshots and recordings"),
                                                            ToastStyle::danger, *error);
                                   else
                                     toastService->setToast(tr("Refreshed"), ToastStyle::success);
                                 });
  // Called after connecting, so a provider that answers at once is still heard. If a scan is
  // already running, its result serves this request too.
  service->refresh();
}

void ScreenshotActions::pasteOrCopy(const Screenshot &shot, bool paste, ApplicationContext *context) {
  const bool recording = isRecording(shot);
  // Checked again although the panel hides Paste when it is unavailable: the paste-latest command
  // comes here directly, and the permission can change while a panel is open.
  if (paste && !supportsPaste(context)) {
    toast(context, tr("Cannot paste"), ToastStyle::danger, tr("Allow Accessibility access to paste into other apps."));
    return;
  }
  const QString path = pathText(shot.path);
  // The list is only as fresh as the last scan. A file gone since then is reported, and a new scan
  // is started to drop it from the list.
  if (!QFile::exists(path)) {
    toast(context, recording ? tr("Could not read recording") : tr("Could not read screenshot"), ToastStyle::danger,
          tr("The file may have been moved or deleted."));
    if (ScreenshotService *service = screenshots(context))
      service->refresh();
    return;
  }
  if (paste) {
    PasteService *service = context->services->pasteService();
    if (service->pasteContent(ClipboardFilePath{path}, ClipboardCopyOptions{}, false))
      closeWindow(context);
    else
      toast(context, recording ? tr("Could not paste recording") : tr("Could not paste screenshot"), ToastStyle::danger);
    return;
  }
  ClipboardService *clipboard = context && context->services ? context->services->clipboard() : nullptr;
  if (!clipboard || !clipboard->copyContent(ClipboardFilePath{path})) {
    toast(context, recording ? tr("Could not copy recording") : tr("Could not copy screenshot"), ToastStyle::danger);
    return;
  }
  // Copying confirms with a HUD, whereas a successful paste just closes the window.
  if (context->navigation)
    context->navigation->showHud(recording ? tr("Recording copied") : tr("Screenshot copied"),
                                 ImageURL::builtin(BuiltinIcon::CopyClipboard));
}

void ScreenshotActions::pasteLatestScreenshot(ApplicationContext *context) {
  ScreenshotService *service = screenshots(context);
  if (!service)
    return;
  // The paste waits for a fresh scan instead of using the stored list, so a screenshot taken a
  // moment ago is found.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(service, &ScreenshotService::refreshed, service, [connection, service, context] {
    // Disconnected before anything else, because pasteOrCopy() may start another scan when the
    // file is missing; a handler still connected would then try to paste again on its result.
    QObject::disconnect(*connection);
    const std::vector<Screenshot> &shots = service->result().screenshots;
    // The list is newest first, so the first image is the latest one and recordings are passed
    // over: for a recording followed by two images, the second entry is pasted.
    const auto latest = std::ranges::find(shots, int(Screenshot::Image), &Screenshot::kind);
    if (latest != shots.end()) {
      pasteOrCopy(*latest, true, context);
      return;
    }
    const auto &error = service->result().error;
    // If the scan reported an error, its text is shown, as it may explain the empty outcome;
    // otherwise the user is told to save a screenshot first.
    toast(context, tr("No saved screenshots found"), ToastStyle::danger,
          error ? *error : tr("Take a screenshot and save it to a file first."));
  });
  service->refresh();
}
