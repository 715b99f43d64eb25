#include "server/clipboard/views/clipboard_history_view_host.h"

#include "server/clipboard/clipboard_database.h"
#include "server/clipboard/clipboard_history_controller.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/drag_and_drop_mime_data.h"
#include "server/clipboard/views/clipboard_actions.h"
#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_scope.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/unsaved_words.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/file_detail.h"
#include "server/views/section_list_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

const QString kHistoryFilterKey = QStringLiteral("filter");

ImageURL historyIcon(BuiltinIcon icon, ThemeColorRole tint) {
  ImageURL image(icon);
  image.setFill(ColorLike(tint));
  return image;
}

std::optional<ClipboardOfferKind> historyKindOfIndex(int index) {
  switch (index) {
  case 1:
    return ClipboardOfferKind::Text;
  case 2:
    return ClipboardOfferKind::Image;
  case 3:
    return ClipboardOfferKind::Link;
  case 4:
    return ClipboardOfferKind::File;
  default:
    return std::nullopt;
  }
}

int historyIndexOfKind(ClipboardOfferKind kind) {
  switch (kind) {
  case ClipboardOfferKind::Text:
    return 1;
  case ClipboardOfferKind::Image:
    return 2;
  case ClipboardOfferKind::Link:
    return 3;
  case ClipboardOfferKind::File:
    return 4;
  default:
    return 0;
  }
}

QString historyKindName(ClipboardOfferKind kind) {
  const char *name = "Unknown";
  switch (kind) {
  case ClipboardOfferKind::Text:
    name = "Text";
    break;
  case ClipboardOfferKind::Link:
    name = "Link";
    break;
  case ClipboardOfferKind::Image:
    name = "Image";
    break;
  case ClipboardOfferKind::File:
    name = "File";
    break;
  default:
    break;
  }
  return QCoreApplication::translate("clipboard-history-view-host", name);
}

// The one local regular file a uri-list names; empty otherwise. Folders and links do not count.
QString historySingleLocalFile(const QByteArray &bytes) {
  const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  if (lines.size() != 1)
    return {};
  const QUrl url(lines.front());
  if (!url.isValid() || !url.isLocalFile())
    return {};
  const QString path = url.toLocalFile();
  std::error_code error;
  const auto status = std::filesystem::symlink_status(std::filesystem::path(path.toStdU16String()), error);
  return !error && std::filesystem::is_regular_file(status) ? path : QString();
}

constexpr qsizetype kHistoryTextPreviewBytes = 10240;

} // namespace

const QStringList &clipboardFilterStorageNames() {
  static const QStringList names{QStringLiteral("all"), QStringLiteral("text"), QStringLiteral("image"),
                                 QStringLiteral("link"), QStringLiteral("file")};
  return names;
}

std::optional<ClipboardOfferKind> clipboardKindByFilterName(const QString &name) {
  static const QHash<QString, ClipboardOfferKind> kinds{{QStringLiteral("text"), ClipboardOfferKind::Text},
                                                        {QStringLiteral("image"), ClipboardOfferKind::Image},
                                                        {QStringLiteral("link"), ClipboardOfferKind::Link},
                                                        {QStringLiteral("file"), ClipboardOfferKind::File}};
  const auto found = kinds.find(name);
  return found == kinds.end() ? std::nullopt : std::optional(*found);
}

// --- ClipboardHistorySection ---

void ClipboardHistorySection::setItems(QList<ClipboardHistoryEntry> entries) {
  m_entries = std::move(entries);
  notifyChanged();
}

ClipboardService *ClipboardHistorySection::service() const {
  const ApplicationContext *context = applicationContext();
  return context && context->services ? context->services->clipboard() : nullptr;
}

QString ClipboardHistorySection::itemId(int item) const { return has(item) ? m_entries[item].id : QString(); }

QString ClipboardHistorySection::itemTitle(int item) const {
  return has(item) ? m_entries[item].textPreview : QString();
}

QString ClipboardHistorySection::itemSubtitle(int item) const {
  return has(item) ? core::relativeTimeString(QDateTime::fromSecsSinceEpoch(m_entries[item].updatedAt)) : QString();
}

std::vector<ListItemAccessory> ClipboardHistorySection::itemAccessories(int item) const {
  const ClipboardService *clipboard = service();
  if (!has(item) || !clipboard)
    return {};
  const std::optional<QString> reason = clipboard->unsavedReason(m_entries[item].id);
  if (!reason)
    return {};
  ListItemAccessory mark;
  mark.text = core::unsavedMark();
  mark.tooltip = core::unsavedDetail(*reason);
  mark.isTag = true;
  return {mark};
}

std::optional<ImageURL> ClipboardHistorySection::itemIcon(int item) const {
  if (!has(item))
    return std::nullopt;
  const ClipboardHistoryEntry &entry = m_entries[item];
  switch (entry.kind) {
  case ClipboardOfferKind::Text:
    return ImageURL(BuiltinIcon::Text);
  case ClipboardOfferKind::Link:
    if (entry.urlHost) {
      ImageURL favicon = ImageURL::favicon(*entry.urlHost);
      favicon.setFallback(ImageURL(BuiltinIcon::Link));
      return favicon;
    }
    return ImageURL(BuiltinIcon::Link);
  case ClipboardOfferKind::Image:
    return ImageURL(BuiltinIcon::Image);
  case ClipboardOfferKind::File:
    return ImageURL(BuiltinIcon::Folder);
  default:
    return ImageURL(BuiltinIcon::QuestionMarkCircle);
  }
}

std::unique_ptr<QMimeData> ClipboardHistorySection::createMimeData(int item) {
  ClipboardService *clipboard = service();
  if (!has(item) || !clipboard)
    return nullptr;
  const std::optional<ClipboardSelection> selection = clipboard->findSelection(m_entries[item].id);
  if (!selection)
    return nullptr;
  return clipboard->createDragMimeData(*selection);
}

QVariant ClipboardHistorySection::data(int item, int role) const {
  if (!has(item))
    return {};
  if (role == IsPinnedRole)
    return m_entries[item].pinnedAt != 0;
  if (role == IsTaggedRole)
    return !m_entries[item].keywords.isEmpty();
  return {};
}

QHash<int, QByteArray> ClipboardHistorySection::roleNames() const {
  return {{IsPinnedRole, "isPinned"}, {IsTaggedRole, "isTagged"}};
}

QHash<int, QVariant> ClipboardHistorySection::defaultRoleValues() const {
  return {{IsPinnedRole, false}, {IsTaggedRole, false}};
}

std::unique_ptr<ActionPanelState> ClipboardHistorySection::actionPanel(int item) {
  if (!has(item))
    return nullptr;
  return clipboardEntryActionPanel(m_entries[item], m_defaultAction, applicationContext());
}

void ClipboardHistorySection::onItemSelected(int item) {
  if (has(item) && m_onSelected)
    m_onSelected(m_entries[item]);
}

// --- ClipboardHistoryViewHost ---

namespace {

// The drop-down's entries, by index.
QStringList kindLabels() {
  return {ClipboardHistoryViewHost::tr("All"), ClipboardHistoryViewHost::tr("Text"),
          ClipboardHistoryViewHost::tr("Images"), ClipboardHistoryViewHost::tr("Links"),
          ClipboardHistoryViewHost::tr("Files")};
}

} // namespace

ClipboardHistoryViewHost::ClipboardHistoryViewHost()
    : m_kindModel(new CompletionModel(this)), m_itemCountText(tr("Loading...")), m_fileTimer(new QTimer(this)) {
  m_kindModel->setItemsFromStrings(kindLabels());
}

QString ClipboardHistoryViewHost::emptyTitle() const {
  return m_kind > 0 ? tr("No results in %1").arg(kindLabels().value(m_kind)) : QString();
}

QString ClipboardHistoryViewHost::emptyDescription() const {
  return m_kind > 0 ? tr("Press Return to show all types.") : QString();
}

std::unique_ptr<ActionPanelState> ClipboardHistoryViewHost::emptyActionPanel() {
  if (m_kind == 0)
    return nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<StaticAction>(
      tr("Show All Types"), ImageURL(BuiltinIcon::CopyClipboard), [self = QPointer(this)] {
        if (self)
          self->setKindFilter(0);
      }));
  return panel;
}

ClipboardHistoryViewHost::~ClipboardHistoryViewHost() {
  listModel()->clearSources();
  if (m_service)
    m_service->releaseEviction();
}

std::filesystem::path ClipboardHistoryViewHost::previewDirectory(const ClipboardService &service) {
  return service.editDirectory() / "previews";
}

void ClipboardHistoryViewHost::initialize() {
  ListViewHost::initialize();
  const ApplicationContext *application = context();
  m_service = application && application->services ? application->services->clipboard() : nullptr;
  if (m_service)
    m_service->holdEviction();
  m_section.setSelectionCallback([this](const ClipboardHistoryEntry &entry) { loadDetail(entry); });
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Browse clipboard history..."));
  // A stored Paste counts only where pasting is possible.
  const CommandController *controller = commandController();
  const ClipboardHistoryPreferences preferences =
      controller ? parsePreferences<ClipboardHistoryPreferences>(controller->preferenceValues())
                 : ClipboardHistoryPreferences{};
  m_section.setDefaultAction(canPasteToFocusedWindow(application ? application->services : nullptr)
                                 ? preferences.defaultAction
                                 : ClipboardDefaultAction::Copy);
  if (!m_service)
    return;
  m_controller = new ClipboardHistoryController(m_service, this);

  m_canToggleMonitoring = m_service->isServerAvailable();
  if (m_canToggleMonitoring) {
    updateMonitoringStatus(m_service->isMonitoring());
  } else {
    m_statusText = tr("Clipboard monitoring unavailable");
    m_statusIcon = historyIcon(BuiltinIcon::Warning, ThemeColorRole::AccentRed).toString();
  }

  connect(m_service, &ClipboardService::monitoringChanged, this, &ClipboardHistoryViewHost::updateMonitoringStatus);
  connect(m_service, &ClipboardService::unsavedChanged, this, [this] {
    if (m_totalCount >= 0)
      updateItemCountText();
    m_section.unsavedChanged();
  });
  connect(m_controller, &ClipboardHistoryController::dataRetrieved, this, &ClipboardHistoryViewHost::onDataRetrieved);
  connect(m_controller, &ClipboardHistoryController::dataLoadingChanged, this, &BaseView::setLoading);
  connect(m_service, &ClipboardService::selectionContentChanged, this, [this](const QString &id) {
    if (m_hasDetail && id == m_shownId)
      m_detailStale = true;
  });
  m_fileTimer->setSingleShot(true);
  m_fileTimer->setInterval(kFileCheckDelay);
  connect(m_fileTimer, &QTimer::timeout, this, &ClipboardHistoryViewHost::checkWatchedFile);
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, m_fileTimer, qOverload<>(&QTimer::start));
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, m_fileTimer, qOverload<>(&QTimer::start));

  if (const CommandController *controller = commandController()) {
    const QJsonValue stored = controller->storage().getItem(kHistoryFilterKey);
    const QString name = stored.isNull() || stored.isUndefined() ? QStringLiteral("all") : stored.toVariant().toString();
    if (const std::optional<ClipboardOfferKind> kind = clipboardKindByFilterName(name)) {
      m_kind = historyIndexOfKind(*kind);
      m_controller->setKindFilter(kind);
    }
  }
}

void ClipboardHistoryViewHost::pushed() {
  const QString text = searchText();
  if (m_controller)
    m_controller->setFilter(text);
  updateSearchTerms(text);
}

void ClipboardHistoryViewHost::textChanged(const QString &text) {
  listModel()->setSelectFirstOnReset(true);
  if (m_controller)
    m_controller->setFilter(text);
  updateSearchTerms(text);
}

QUrl ClipboardHistoryViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("ClipboardHistoryView"));
}

QVariantMap ClipboardHistoryViewHost::qmlProperties() const {
  return {{QStringLiteral("host"),
           QVariant::fromValue(static_cast<QObject *>(const_cast<ClipboardHistoryViewHost *>(this)))}};
}

QUrl ClipboardHistoryViewHost::searchAccessoryUrl() const {
  return orvantaComponentUrl(QStringLiteral("ClipboardFilterAccessory"));
}

void ClipboardHistoryViewHost::toggleMonitoring() {
  const CommandController *controller = commandController();
  if (!controller || !m_service)
    return;
  PreferenceValues values;
  values["monitoring"] = !m_service->isMonitoring();
  controller->setPreferenceValues(values);
}

void ClipboardHistoryViewHost::setKindFilter(int kind) {
  if (kind == m_kind)
    return;
  m_kind = kind;
  emit currentKindFilterChanged();
  listModel()->setSelectFirstOnReset(true);
  if (m_controller)
    m_controller->setKindFilter(historyKindOfIndex(kind));
  if (kind >= 0 && kind < clipboardFilterStorageNames().size())
    if (const CommandController *controller = commandController())
      controller->storage().setItem(kHistoryFilterKey, clipboardFilterStorageNames()[kind]);
  if (!searchText().isEmpty())
    clearSearchText();
}

// The count, and while copies or edits of entries wait to be stored, how many and why.
void ClipboardHistoryViewHost::updateItemCountText() {
  QString text = tr("%n Items", nullptr, m_totalCount);
  if (m_service && m_service->unsavedCount() > 0)
    text += tr(" · %n not saved: %1", nullptr, int(m_service->unsavedCount()))
                .arg(core::unsavedDetail(m_service->unsavedReason()));
  if (text == m_itemCountText)
    return;
  m_itemCountText = text;
  emit itemCountTextChanged();
}

void ClipboardHistoryViewHost::updateMonitoringStatus(bool monitoring) {
  if (monitoring) {
    m_statusText = tr("Pause clipboard");
    m_statusIcon = historyIcon(BuiltinIcon::PauseFilled, ThemeColorRole::CoreAccent).toString();
  } else {
    m_statusText = tr("Resume clipboard");
    m_statusIcon = historyIcon(BuiltinIcon::PlayFilled, ThemeColorRole::AccentGreen).toString();
  }
  emit clipboardStatusChanged();
}

void ClipboardHistoryViewHost::updateSearchTerms(const QString &text) {
  const QStringList terms = splitSearchTerms(text.simplified());
  if (terms == m_searchTerms)
    return;
  m_searchTerms = terms;
  emit searchTermsChanged();
}

void ClipboardHistoryViewHost::onDataRetrieved(const ClipboardHistoryPage &page) {
  SectionListModel *model = listModel();
  const bool selectFirst = model->selectFirstOnReset();
  m_section.setItems(page.data);
  model->setSelectFirstOnReset(false);
  if (!selectFirst)
    model->reapplySelection();
  if (m_detailStale) {
    m_detailStale = false;
    reloadDetail();
  }
  m_totalCount = page.totalCount;
  updateItemCountText();
}

void ClipboardHistoryViewHost::loadDetail(const ClipboardHistoryEntry &entry) {
  stopWatching();
  m_detailText.clear();
  m_detailImage.clear();
  m_detailErrorTitle.clear();
  m_detailErrorDescription.clear();
  m_hasDetailError = false;
  m_detailType = historyKindName(entry.kind);
  m_detailSize = core::formatSize(std::uint64_t(std::max<std::int64_t>(entry.size, 0)));
  m_detailCopiedAt = QDateTime::fromSecsSinceEpoch(entry.updatedAt).toLocalTime().toString(Qt::TextDate);
  m_detailMd5 = entry.md5sum;
  m_shownId = entry.id;
  m_detailEncryptionIcon = entry.encryption != ClipboardEncryptionType::None
                               ? historyIcon(BuiltinIcon::Key, ThemeColorRole::AccentGreen).toString()
                               : QString();

  const std::expected<QByteArray, OfferDataError> bytes =
      m_service ? m_service->readPreferredOffer(entry.id) : std::unexpected(OfferDataError::DataUnavailable);
  if (!bytes) {
    m_hasDetailError = true;
    switch (bytes.error()) {
    case OfferDataError::EncryptedWithoutKey:
      m_detailErrorTitle = tr("Data is encrypted");
      m_detailErrorDescription =
          tr("Data for this selection was previously encrypted but the clipboard is not currently configured to use "
             "encryption. You should be able to fix this by enabling it in the settings.");
      break;
    case OfferDataError::DecryptionFailed:
      m_detailErrorTitle = tr("Decryption failed");
      m_detailErrorDescription = tr("Orvanta could not decrypt the data for this selection. It was most likely "
                                    "encrypted with a different key and cannot be recovered. You can remove this "
                                    "entry from the history.");
      break;
    case OfferDataError::DataUnavailable:
      m_detailErrorTitle = tr("Data unavailable");
      m_detailErrorDescription = tr("The data for this selection could not be found on disk.");
      break;
    }
    m_hasDetail = true;
    emit detailChanged();
    return;
  }

  if (entry.mimeType == QLatin1String("text/uri-list")) {
    if (const QString file = historySingleLocalFile(*bytes); !file.isEmpty()) {
      FileDetail detail = describeFile(std::filesystem::path(file.toStdU16String()), m_mimeDatabase);
      watchFile(file);
      m_detailImage = std::move(detail.imageSource);
      m_detailText = std::move(detail.textContent);
      m_hasDetail = true;
      emit detailChanged();
      return;
    }
  }

  if (entry.mimeType.startsWith(QLatin1String("image/"))) {
    m_detailImage = ImageURL::local(previewFile(entry, *bytes)).toString();
  } else if (core::isTextMimeType(entry.mimeType) || entry.mimeType == QLatin1String("text/uri-list")) {
    m_detailText = QString::fromUtf8(bytes->left(kHistoryTextPreviewBytes));
  }
  m_hasDetail = true;
  emit detailChanged();
}

QString ClipboardHistoryViewHost::previewFile(const ClipboardHistoryEntry &entry, const QByteArray &bytes) const {
  const std::filesystem::path folder = previewDirectory(*m_service);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Owner-only: the preview of an encrypted history is its plain image.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  const QString path = core::pathText(folder / ("clipboard-" + entry.md5sum.toStdString()));
  if (!QFileInfo::exists(path)) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      file.write(bytes);
  }
  return path;
}

void ClipboardHistoryViewHost::reloadDetail() {
  for (const ClipboardHistoryEntry &entry : m_section.entries()) {
    if (entry.id != m_shownId)
      continue;
    // The image element must let go of the old picture before the same path comes back.
    if (!m_detailImage.isEmpty()) {
      m_detailImage.clear();
      emit detailChanged();
    }
    loadDetail(entry);
    return;
  }
}

void ClipboardHistoryViewHost::stopWatching() {
  m_fileTimer->stop();
  m_watchedPath.clear();
  if (!m_watcher.files().isEmpty())
    m_watcher.removePaths(m_watcher.files());
  if (!m_watcher.directories().isEmpty())
    m_watcher.removePaths(m_watcher.directories());
}

void ClipboardHistoryViewHost::watchFile(const QString &path) {
  const QFileInfo info(path);
  m_watchedPath = path;
  m_watchedModified = info.lastModified();
  m_watcher.addPath(path);
  m_watcher.addPath(info.absolutePath());
}

void ClipboardHistoryViewHost::checkWatchedFile() {
  if (m_watchedPath.isEmpty())
    return;
  const QFileInfo info(m_watchedPath);
  if (!info.exists() || info.lastModified() != m_watchedModified)
    reloadDetail();
}
