#include "server/platform/windows/win_control_panel_root_provider.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/wide_text.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include "win32/shell_image.h"
#include "win32/shell_launch.h"

#include <QSet>

#include <array>
#include <optional>

namespace {

const QString kControlPanelFolder = QStringLiteral("::{26EE0668-A00A-44D7-9371-BEB064C98683}");
const QString kAllTasksFolder = QStringLiteral("::{ED7BA470-8E54-465E-825C-99712043E01C}");
// A task id the shell lists that is never offered.
const QString kExcludedTaskId = QStringLiteral("{e9c71548-b580-43b2-acdb-1ba924002754}");

struct BoundFolder {
  win::ComPtr<IShellFolder> folder;
  QByteArray idList;
};

std::optional<BoundFolder> bindFolder(const QString &name) {
  const win::WideString text = win::toWide(name);
  PIDLIST_ABSOLUTE idList = nullptr;
  if (FAILED(SHParseDisplayName(text.c_str(), nullptr, &idList, 0, nullptr)) || !idList)
    return std::nullopt;
  BoundFolder bound;
  bound.idList = QByteArray(reinterpret_cast<const char *>(idList), qsizetype(ILGetSize(idList)));
  const HRESULT result = SHBindToObject(nullptr, idList, nullptr, IID_IShellFolder, bound.folder.put());
  ILFree(idList);
  if (FAILED(result) || !bound.folder)
    return std::nullopt;
  return bound;
}

QString displayNameOf(IShellFolder &folder, PCUITEMID_CHILD child, SHGDNF flags) {
  STRRET name{};
  std::array<WCHAR, 512> buffer{};
  if (FAILED(folder.GetDisplayNameOf(child, flags, &name)) ||
      FAILED(StrRetToBufW(&name, child, buffer.data(), UINT(buffer.size()))))
    return {};
  return win::fromWide(buffer.data());
}

// Calls `visit` with every child of the folder, then frees it.
template <class Visit> void forEachChild(IShellFolder &folder, Visit visit) {
  win::ComPtr<IEnumIDList> children;
  if (folder.EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, reinterpret_cast<IEnumIDList **>(children.put())) !=
          S_OK ||
      !children)
    return;
  PITEMID_CHILD child = nullptr;
  while (children->Next(1, &child, nullptr) == S_OK) {
    visit(child);
    ILFree(child);
    child = nullptr;
  }
}

QString lastSection(const QString &path) { return path.mid(path.lastIndexOf(u'\\') + 1); }

void closeLauncher(ApplicationContext *context) {
  if (context && context->navigation) {
    context->navigation->closeWindow(CloseWindowOptions{});
    context->navigation->clearSearchText();
  }
}

void openFailed(ApplicationContext *context, const QString &title) {
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->failure(title);
}

ListItemAccessory controlPanelAccessory(const QString &text) {
  ListItemAccessory accessory;
  accessory.text = text;
  accessory.color = ColorLike(ThemeColorRole::TextMuted);
  return accessory;
}

void addSharedActions(ActionPanelState &panel, const RootItem &item, ApplicationContext *context) {
  ActionPanelSectionState *shared = panel.addSection();
  if (context && context->services)
    if (const RootItemManager *manager = context->services->rootItemManager())
      for (std::shared_ptr<AbstractAction> &action : RootSearchActionGenerator::generateActionPanel(item, *manager))
        shared->addAction(std::move(action));
}

} // namespace

std::vector<ControlPanelApplet> listControlPanelApplets() {
  const ComApartmentScope com;
  std::vector<ControlPanelApplet> applets;
  const std::optional<BoundFolder> bound = bindFolder(kControlPanelFolder + QStringLiteral("\\0"));
  if (!bound)
    return applets;
  forEachChild(*bound->folder.get(), [&](PCUITEMID_CHILD child) {
    const QString name = displayNameOf(*bound->folder.get(), child, SHGDN_NORMAL);
    const QString path = displayNameOf(*bound->folder.get(), child, SHGDN_FORPARSING);
    if (!name.isEmpty() && !path.isEmpty() && lastSection(path).startsWith(QStringLiteral("::{")))
      applets.push_back({name, path});
  });
  return applets;
}

std::vector<ControlPanelTask> listControlPanelTasks() {
  const ComApartmentScope com;
  std::vector<ControlPanelTask> tasks;
  const std::optional<BoundFolder> bound = bindFolder(QStringLiteral("shell:") + kAllTasksFolder);
  if (!bound)
    return tasks;
  const auto *folderIdList = reinterpret_cast<PCIDLIST_ABSOLUTE>(bound->idList.constData());
  forEachChild(*bound->folder.get(), [&](PCUITEMID_CHILD child) {
    const QString name = displayNameOf(*bound->folder.get(), child, SHGDN_NORMAL);
    const QString taskId = displayNameOf(*bound->folder.get(), child, SHGDN_INFOLDER | SHGDN_FORPARSING);
    QByteArray idList;
    if (PIDLIST_ABSOLUTE combined = ILCombine(folderIdList, child)) {
      idList = QByteArray(reinterpret_cast<const char *>(combined), qsizetype(ILGetSize(combined)));
      ILFree(combined);
    }
    if (!name.isEmpty() && !taskId.isEmpty() && !idList.isEmpty())
      tasks.push_back({name, taskId, idList});
  });
  return tasks;
}

// --- Actions ---

OpenControlPanelItemAction::OpenControlPanelItemAction(QString title, ImageURL icon, QString target)
    : AbstractAction(std::move(title), std::move(icon)), m_target(std::move(target)) {}

void OpenControlPanelItemAction::execute(ApplicationContext *context) {
  const win::WideString target = win::toWide(m_target);
  const HINSTANCE result = ShellExecuteW(nullptr, u"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<std::intptr_t>(result) > 32)
    closeLauncher(context);
  else
    openFailed(context, tr("Failed to open settings"));
}

OpenControlPanelTaskAction::OpenControlPanelTaskAction(QString title, ImageURL icon, QByteArray idList)
    : AbstractAction(std::move(title), std::move(icon)), m_idList(std::move(idList)) {}

void OpenControlPanelTaskAction::execute(ApplicationContext *context) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_IDLIST;
  info.nShow = SW_SHOWNORMAL;
  info.lpIDList = m_idList.data();
  if (ShellExecuteExW(&info))
    closeLauncher(context);
  else
    openFailed(context, tr("Failed to open settings"));
}

// --- WinControlPanelRootItem ---

QString WinControlPanelRootItem::target() const { return QStringLiteral("shell:") + m_applet.path; }

EntrypointId WinControlPanelRootItem::uniqueId() const {
  return {WinControlPanelRootProvider::kId, "cpl." + lastSection(m_applet.path).toStdString()};
}

ImageURL WinControlPanelRootItem::iconUrl() const { return ImageURL::winShell(m_applet.path); }

QString WinControlPanelRootItem::typeDisplayName() const { return tr("Control Panel"); }

std::vector<ListItemAccessory> WinControlPanelRootItem::accessories() const {
  return {controlPanelAccessory(tr("Control Panel"))};
}

std::unique_ptr<ActionPanelState> WinControlPanelRootItem::actionPanel(ApplicationContext *context) const {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = m_applet.name;
  panel->addSection()->addAction(std::make_shared<OpenControlPanelItemAction>(tr("Open Applet"), iconUrl(), target()));
  panel->addSection()->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{target()}, tr("Copy Path")));
  addSharedActions(*panel, *this, context);
  return panel;
}

std::vector<RootItemDetailRow> WinControlPanelRootItem::detailMetadata() const {
  return {{tr("Name"), m_applet.name}, {tr("Where"), target()}};
}

// --- WinControlPanelTaskRootItem ---

EntrypointId WinControlPanelTaskRootItem::uniqueId() const {
  return {WinControlPanelRootProvider::kId, "task." + m_task.taskId.toStdString()};
}

ImageURL WinControlPanelTaskRootItem::iconUrl() const {
  return ImageURL::winShell(kAllTasksFolder + u'\\' + m_task.taskId);
}

QString WinControlPanelTaskRootItem::typeDisplayName() const { return tr("Control Panel"); }

std::vector<ListItemAccessory> WinControlPanelTaskRootItem::accessories() const {
  return {controlPanelAccessory(tr("Control Panel"))};
}

std::unique_ptr<ActionPanelState> WinControlPanelTaskRootItem::actionPanel(ApplicationContext *context) const {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = m_task.name;
  panel->addSection()->addAction(std::make_shared<OpenControlPanelTaskAction>(tr("Open"), iconUrl(), m_task.idList));
  addSharedActions(*panel, *this, context);
  return panel;
}

std::vector<RootItemDetailRow> WinControlPanelTaskRootItem::detailMetadata() const {
  return {{tr("Name"), m_task.name}, {tr("Task ID"), m_task.taskId}};
}

// --- WinControlPanelRootProvider ---

QString WinControlPanelRootProvider::uniqueId() const { return QString::fromLatin1(kId); }

QString WinControlPanelRootProvider::displayName() const {
  return QCoreApplication::translate("WinControlPanelRootProvider", "Control Panel");
}

QString WinControlPanelRootProvider::description() const {
  return QCoreApplication::translate("WinControlPanelRootProvider", "Control Panel applets and system tasks.");
}

ImageURL WinControlPanelRootProvider::icon() const { return ImageURL::winShell(kControlPanelFolder); }

std::vector<std::shared_ptr<RootItem>> WinControlPanelRootProvider::loadItems() {
  std::vector<ControlPanelApplet> applets = listControlPanelApplets();
  std::vector<ControlPanelTask> tasks = listControlPanelTasks();
  std::vector<std::shared_ptr<RootItem>> items;
  items.reserve(applets.size() + tasks.size());
  QSet<QString> appletNames;
  for (ControlPanelApplet &applet : applets) {
    appletNames.insert(applet.name.toLower());
    items.push_back(std::make_shared<WinControlPanelRootItem>(std::move(applet)));
  }
  for (ControlPanelTask &task : tasks) {
    if (appletNames.contains(task.name.toLower()) || task.taskId.toLower() == kExcludedTaskId)
      continue;
    items.push_back(std::make_shared<WinControlPanelTaskRootItem>(std::move(task)));
  }
  return items;
}
