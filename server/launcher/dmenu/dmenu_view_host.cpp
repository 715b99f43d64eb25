#include "server/launcher/dmenu/dmenu_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/core/text_utils.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/file_detail.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <filesystem>
#include <utility>

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

DMenuViewHost::DMenuViewHost(ipc_gen::DMenuRequest request, QObject *parent)
    : ListViewHost(parent), m_request(std::move(request)) {}

void DMenuViewHost::initialize() {
  ListViewHost::initialize();

  m_section.setFormat(m_request.format);
  m_section.setNoQuickLook(m_request.noQuickLook);
  m_section.setNoSection(m_request.noSection);
  m_section.setNoIcon(m_request.noIcon);
  m_section.setNoMetadata(m_request.noMetadata);
  m_section.setCaseInsensitive(m_request.caseInsensitive);
  if (m_request.sectionTitle)
    m_section.setTitleTemplate(QString::fromStdString(*m_request.sectionTitle));

  if (m_request.noFooter)
    setStatusBarVisible(false);
  if (m_request.password)
    setSearchRedacted(true);
  if (m_request.navigationTitle)
    setNavigationTitle(QString::fromStdString(*m_request.navigationTitle));
  setSearchPlaceholderText(m_request.placeholder ? QString::fromStdString(*m_request.placeholder)
                                                 : tr("Search entries..."));

  m_section.setContent(std::exchange(m_request.rawContent, {}));
  m_section.setAnswerCallback([this](const QString &text) { answer(text); });
  m_section.setPickCallback([this](DMenuSection::Pick pick) { return hold(pick); });
  m_section.setFilteredCallback([this] {
    runHeld();
    emit rowsArrived();
  });
  if (!m_request.noQuickLook)
    m_section.setHighlightCallback([this](std::string_view path) { showDetail(path); });
  listModel()->addSource(&m_section);

  // Closing, toggling or a focus loss hides the picker for good: its request ends with it.
  if (NavigationController *nav = navigation())
    connect(nav, &NavigationController::windowVisiblityChanged, this, [this](bool visible) {
      if (!visible && !m_answered)
        answer(QString());
    });
}

void DMenuViewHost::textChanged(const QString &text) {
  // A held action answers for the text it was run on; the window closes with it, as it would
  // have before anything typed after it.
  if (m_held)
    return;
  if (m_hasDetail)
    clearDetail();
  ListViewHost::textChanged(text);
}

QUrl DMenuViewHost::qmlComponentUrl() const {
  return m_request.noQuickLook ? ListViewHost::qmlComponentUrl() : orvantaComponentUrl(QStringLiteral("DMenuView"));
}

QVariantMap DMenuViewHost::qmlProperties() const {
  if (m_request.noQuickLook)
    return ListViewHost::qmlProperties();
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<DMenuViewHost *>(this)))}};
}

void DMenuViewHost::deactivate() {
  if (!m_answered)
    answer(QString());
}

void DMenuViewHost::pushed() {
  if (m_request.query)
    setSearchText(QString::fromStdString(*m_request.query));
  else
    listModel()->setFilter(QString());
}

std::unique_ptr<ActionPanelState> DMenuViewHost::emptyActionPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *main = panel->addSection();
  AbstractAction *pass = main->addAction(std::make_shared<StaticAction>(
      tr("Pass search text"), ImageURL(BuiltinIcon::SaveDocument), [this](ApplicationContext *context) {
        if (!hold(DMenuSection::Pick::Default))
          passSearchText(searchText(), false, context);
      }));
  pass->primary = true;
  AbstractAction *copy = main->addAction(std::make_shared<StaticAction>(
      tr("Pass and copy search text"), ImageURL(BuiltinIcon::CopyClipboard), [this](ApplicationContext *context) {
        if (!hold(DMenuSection::Pick::Copy))
          passSearchText(searchText(), true, context);
      }));
  copy->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  return panel;
}

void DMenuViewHost::passSearchText(const QString &text, bool copy, ApplicationContext *context) {
  if (copy)
    copyToClipboard(context, ClipboardText{text}, ClipboardCopyOptions{.concealed = true});
  answer(text);
  if (NavigationController *nav = navigation())
    nav->closeWindow();
}

bool DMenuViewHost::hold(DMenuSection::Pick pick) {
  if (!m_section.filtering())
    return false;
  // The first action is the one that answers; a second one before the rows are in changes nothing.
  if (!m_held)
    m_held = pick;
  return true;
}

// The rows of the newest text are shown and the view has selected its row, as it does after every
// filter: the held action runs on that row, or as the panel without a selection runs it.
void DMenuViewHost::runHeld() {
  if (!m_held || m_answered || m_section.filtering())
    return;
  const DMenuSection::Pick pick = *std::exchange(m_held, std::nullopt);
  ApplicationContext *context = this->context();
  SectionListModel *model = listModel();
  int row = model->selectedIndex();
  int section = -1;
  int item = -1;
  if (!model->itemAtRow(row, section, item)) {
    row = model->nextSelectableIndex(-1, 1);
    model->itemAtRow(row, section, item);
  }
  if (item >= 0) {
    // An empty line has no actions.
    if (!m_section.itemAt(item).text.empty())
      m_section.pickEntry(pick, m_section.itemAt(item), context);
    return;
  }
  // The text the action was run on: what came after it never reached the section.
  passSearchText(QString::fromStdString(m_section.filterText()), pick == DMenuSection::Pick::Copy, context);
}

void DMenuViewHost::abandon() {
  if (!m_answered)
    answer(QString());
  if (isCurrentView())
    navigation()->closeWindow();
}

void DMenuViewHost::answer(const QString &text) {
  m_answered = true;
  emit selected(text);
}

void DMenuViewHost::showDetail(std::string_view path) {
  // A line that names no file: the pane of the line before must not stay.
  if (path.empty()) {
    if (m_hasDetail)
      clearDetail();
    return;
  }
  const QString file = fromUtf8(path);
  m_hasDetail = true;
  m_detailName = QString::fromStdString(
      core::lastPathComponent(std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(path.data()), path.size()))));
  m_detailPath = file;
  m_detailMimeType.clear();
  m_detailImageSource.clear();
  m_detailTextContent.clear();
  FileDetail detail = describeFile(std::filesystem::path(file.toStdU16String()), m_mimeDatabase);
  m_detailMimeType = std::move(detail.mimeType);
  m_detailImageSource = std::move(detail.imageSource);
  m_detailTextContent = std::move(detail.textContent);
  emit detailChanged();
}

void DMenuViewHost::clearDetail() {
  m_hasDetail = false;
  m_detailName.clear();
  m_detailPath.clear();
  m_detailMimeType.clear();
  m_detailImageSource.clear();
  m_detailTextContent.clear();
  emit detailChanged();
}
