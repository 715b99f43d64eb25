// Conversion of the values several node kinds share: images, colours, shortcuts, accessories and
// drag content; and of action panels and metadata, which only use those.
#include "server/config/keybind_manager.h"
#include "server/extensions/render/render_convert.h"

#include <QJsonDocument>
#include <QList>
#include <QUrl>

#include <string_view>
#include <unordered_map>
#include <utility>

namespace render {

namespace {

QString qText(std::string &&text) { return QString::fromStdString(text); }

template <class T>
std::optional<T> unboxed(BoxedOptional<T> &&box) {
  if (!box)
    return std::nullopt;
  return std::move(*box);
}

ExtensionImageSource toImageSource(ImageSourceSpec &&spec) {
  if (auto *text = std::get_if<std::string>(&spec))
    return qText(std::move(*text));
  auto &object = std::get<ImageSourceObject>(spec);
  if (object.raw)
    return qText(std::move(*object.raw));
  if (object.themed)
    return ExtensionImageSourcePair{qText(std::move(object.themed->light)), qText(std::move(object.themed->dark))};
  if (object.light)
    return ExtensionImageSourcePair{qText(std::move(*object.light)),
                                    object.dark ? qText(std::move(*object.dark)) : QString()};
  return QString();
}

// Rules 2 to 4 of an image object: its source wins over its file icon.
ImageLike imageObjectToImageLike(ImageObject &&object) {
  if (object.source) {
    ExtensionImageDescription description{.source = toImageSource(std::move(*object.source)),
                                          .fallback = std::nullopt,
                                          .tintColor = toColorLike(std::move(object.tintColor)),
                                          .mask = object.mask};
    if (object.fallback)
      description.fallback = toImageSource(std::move(*object.fallback));
    return description;
  }
  if (object.fileIcon)
    return ExtensionFileIcon{qText(std::move(*object.fileIcon))};
  return std::monostate{};
}

ImageLike sourceTextImage(std::string &&text) {
  return ExtensionImageDescription{
      .source = qText(std::move(text)), .fallback = std::nullopt, .tintColor = std::nullopt, .mask = std::nullopt};
}

// The common shortcut names and the keybinds they stand for; byte for byte, case included.
const std::unordered_map<std::string_view, Keybind> &commonShortcuts() {
  static const std::unordered_map<std::string_view, Keybind> table{
      {"copy", Keybind::CopyAction},
      {"copy-deeplink", Keybind::CopyAction},
      {"copy-name", Keybind::CopyNameAction},
      {"copy-path", Keybind::CopyPathAction},
      {"save", Keybind::SaveAction},
      {"duplicate", Keybind::DuplicateAction},
      {"edit", Keybind::EditAction},
      {"move-down", Keybind::MoveDownAction},
      {"move-up", Keybind::MoveUpAction},
      {"new", Keybind::NewAction},
      {"open", Keybind::OpenAction},
      {"open-with", Keybind::OpenAction},
      {"pin", Keybind::PinAction},
      {"refresh", Keybind::RefreshAction},
      {"remove", Keybind::RemoveAction},
      {"remove-all", Keybind::DangerousRemoveAction},
  };
  return table;
}

std::pair<std::string, std::optional<ColorLike>> toAccessoryText(LabelText &&text) {
  if (auto *plain = std::get_if<std::string>(&text))
    return {std::move(*plain), std::nullopt};
  auto &object = std::get<LabelTextObject>(text);
  return {std::move(object.value), toColorLike(std::move(object.color))};
}

ActionModel toActionModel(ActionNode &&node) {
  ActionModel model;
  model.title = std::move(node.title);
  model.onAction = std::move(node.onAction);
  model.onSubmit = std::move(node.onSubmit);
  model.icon = toImageLike(std::move(node.icon));
  model.shortcut = toKeyboardShortcut(node.shortcut);
  model.type = std::move(node.type);
  if (node.quicklink && !node.quicklink->empty()) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(node.quicklink->data(), qsizetype(node.quicklink->size())));
    if (document.isObject())
      model.quicklink = document.object();
  }
  model.stableId = std::move(node.stableId);
  return model;
}

ActionPannelSubmenuPtr toSubmenuModel(ActionPanelSubmenuNode &&node);

// A section nested in a section is dropped with everything below it.
ActionPannelSectionPtr toSectionModel(ActionPanelSectionNode &&node) {
  auto model = std::make_shared<ActionPannelSectionModel>();
  model->title = std::move(node.title);
  model->children.reserve(node.children.size());
  for (ActionPanelEntry &entry : node.children) {
    if (auto *action = std::get_if<ActionNode>(&entry.node))
      model->children.emplace_back(toActionModel(std::move(*action)));
    else if (auto *submenu = std::get_if<ActionPanelSubmenuNode>(&entry.node))
      model->children.emplace_back(toSubmenuModel(std::move(*submenu)));
  }
  return model;
}

ActionPannelSubmenuPtr toSubmenuModel(ActionPanelSubmenuNode &&node) {
  auto model = std::make_shared<ActionPannelSubmenuModel>();
  model->title = std::move(node.title);
  model->icon = toImageLike(std::move(node.icon));
  model->shortcut = toKeyboardShortcut(node.shortcut);
  model->autoFocus = node.autoFocus;
  model->filtering = node.filtering;
  model->isLoading = node.isLoading;
  model->throttle = node.throttle;
  model->onOpen = std::move(node.onOpen);
  model->onSearchTextChange = std::move(node.onSearchTextChange);
  model->stableId = unboxed(std::move(node.stableId));
  model->children.reserve(node.children.size());
  for (ActionPanelEntry &entry : node.children) {
    if (auto *action = std::get_if<ActionNode>(&entry.node))
      model->children.emplace_back(toActionModel(std::move(*action)));
    else if (auto *section = std::get_if<ActionPanelSectionNode>(&entry.node))
      model->children.emplace_back(toSectionModel(std::move(*section)));
    else if (auto *submenu = std::get_if<ActionPanelSubmenuNode>(&entry.node))
      model->children.emplace_back(toSubmenuModel(std::move(*submenu)));
  }
  return model;
}

// The bindings of the innermost KeybindSnapshotScope of this thread, if any.
thread_local const KeybindBindings *t_bindings = nullptr;

Keyboard::Shortcut commonShortcut(Keybind bind) {
  return t_bindings ? t_bindings->shortcutFor(bind) : Keyboard::Shortcut::fromKeybind(bind);
}

// The theme's light or dark choice is read from the theme service's published theme, which this
// worker never creates.
std::optional<ImageURL> labelIcon(BoxedOptional<ImageSpec> &&icon) {
  if (!icon)
    return std::nullopt;
  return ImageURL::fromImageLike(toImageLike(std::move(*icon)));
}

} // namespace

KeybindSnapshotScope::KeybindSnapshotScope() : m_bindings(KeybindManager::bindings()), m_previous(t_bindings) {
  t_bindings = m_bindings.get();
}

KeybindSnapshotScope::~KeybindSnapshotScope() { t_bindings = m_previous; }

// --- Images and colours ---

ImageLike toImageLike(ImageSpec &&spec) {
  if (auto *text = std::get_if<std::string>(&spec))
    return sourceTextImage(std::move(*text));
  return imageObjectToImageLike(std::move(std::get<ImageObject>(spec)));
}

BoxedOptional<ImageLike> toImageLike(BoxedOptional<ImageSpec> &&spec) {
  if (!spec)
    return std::nullopt;
  return toImageLike(std::move(*spec));
}

ImageLike toImageLike(ListItemIcon &&icon) {
  if (auto *text = std::get_if<std::string>(&icon))
    return sourceTextImage(std::move(*text));
  auto &object = std::get<ListItemIconObject>(icon);
  if (object.source || object.fileIcon || !object.value)
    return imageObjectToImageLike(std::move(static_cast<ImageObject &>(object)));
  return toImageLike(std::move(*object.value));
}

GridItemContent toGridContent(GridContent &&content, std::optional<std::string> &tooltip) {
  if (auto *text = std::get_if<std::string>(&content))
    return sourceTextImage(std::move(*text));
  auto &object = std::get<GridContentObject>(content);
  if (object.tooltip)
    tooltip = std::move(object.tooltip);
  if (object.color)
    return toColorLike(std::move(*object.color));
  if (object.value)
    return toImageLike(std::move(*object.value));
  return imageObjectToImageLike(std::move(static_cast<ImageObject &>(object)));
}

ColorLike toColorLike(ColorSpec &&spec) {
  if (spec.raw) {
    // The role names are ASCII: compared as bytes, no text is made for them.
    for (const auto &[name, role] : tintNames()) {
      if (name == *spec.raw)
        return role;
    }
    return qText(std::move(*spec.raw));
  }
  if (spec.dynamic)
    return LightDarkColor{.light = qText(std::move(spec.dynamic->light)),
                          .dark = qText(std::move(spec.dynamic->dark)),
                          .adjustContrast = spec.dynamic->adjustContrast};
  return QColor();
}

std::optional<ColorLike> toColorLike(BoxedOptional<ColorSpec> &&spec) {
  if (!spec)
    return std::nullopt;
  return toColorLike(std::move(*spec));
}

// --- Shared records ---

Keyboard::Shortcut toKeyboardShortcut(const ShortcutNode &node) {
  if (const auto *keyForm = std::get_if<ShortcutKeyForm>(&node)) {
    const auto key = Keyboard::keyFromName(QString::fromStdString(keyForm->key));
    if (!key)
      return Keyboard::Shortcut(Qt::Key_unknown, Qt::NoModifier, false);
    Qt::KeyboardModifiers modifiers;
    for (const std::string &name : keyForm->modifiers)
      if (const auto modifier = Keyboard::modifierFromName(QString::fromStdString(name)))
        modifiers |= *modifier;
    return Keyboard::Shortcut(*key, modifiers);
  }
  const auto &name = std::get<std::string>(node);
  if (const auto it = commonShortcuts().find(name); it != commonShortcuts().end())
    return commonShortcut(it->second);
  // The text form reads "" as no shortcut (a cleared binding); an extension's "" is one empty
  // part, which stands for the plus key.
  if (name.empty())
    return Keyboard::Shortcut(Qt::Key_Plus, Qt::NoModifier);
  return Keyboard::Shortcut::fromString(QString::fromStdString(name));
}

std::optional<Keyboard::Shortcut> toKeyboardShortcut(const std::optional<ShortcutNode> &node) {
  if (!node)
    return std::nullopt;
  return toKeyboardShortcut(*node);
}

AccessoryModel toAccessoryModel(AccessoryNode &&node) {
  AccessoryModel model;
  model.icon = toImageLike(std::move(node.icon));
  model.tooltip = std::move(node.tooltip);
  if (node.tag) {
    auto [text, color] = toAccessoryText(std::move(*node.tag));
    model.content = AccessoryTag{.color = std::move(color), .text = std::move(text)};
  } else if (node.text) {
    auto [text, color] = toAccessoryText(std::move(*node.text));
    model.content = AccessoryText{.color = std::move(color), .text = std::move(text)};
  }
  return model;
}

DragContentModel toDragContent(BoxedOptional<DragContentNode> &&node) {
  if (!node)
    return std::nullopt;
  if (node->html) {
    ClipboardHtml html{.html = qText(std::move(*node->html)), .text = std::nullopt};
    if (node->text)
      html.text = qText(std::move(*node->text));
    return html;
  }
  if (!node->urls.empty()) {
    ClipboardUrlList list;
    list.urls.reserve(qsizetype(node->urls.size()));
    for (std::string &url : node->urls)
      list.urls.append(QUrl(qText(std::move(url)), QUrl::TolerantMode));
    return list;
  }
  if (node->text)
    return ClipboardText{qText(std::move(*node->text))};
  return std::nullopt;
}

// --- Actions ---

ActionPannelModel toActionPannelModel(ActionPanelNode &&node) {
  ActionPannelModel model;
  model.title = std::move(node.title);
  model.stableId = std::move(node.stableId);
  model.children.reserve(node.children.size());
  for (ActionPanelEntry &entry : node.children) {
    if (auto *action = std::get_if<ActionNode>(&entry.node))
      model.children.emplace_back(toActionModel(std::move(*action)));
    else if (auto *section = std::get_if<ActionPanelSectionNode>(&entry.node))
      model.children.emplace_back(toSectionModel(std::move(*section)));
    else if (auto *submenu = std::get_if<ActionPanelSubmenuNode>(&entry.node))
      model.children.emplace_back(toSubmenuModel(std::move(*submenu)));
  }
  return model;
}

// --- Metadata ---

std::vector<MetadataEntry> toMetadataEntries(MetadataNode &&node) {
  std::vector<MetadataEntry> entries;
  entries.reserve(node.children.size());
  for (MetadataChild &child : node.children) {
    if (auto *label = std::get_if<MetadataLabelNode>(&child)) {
      MetadataLabel entry;
      if (auto *plain = std::get_if<std::string>(&label->text)) {
        entry.text = std::move(*plain);
      } else {
        auto &object = std::get<LabelTextObject>(label->text);
        entry.text = std::move(object.value);
        entry.color = toColorLike(std::move(object.color));
      }
      entry.title = std::move(label->title);
      entry.icon = labelIcon(std::move(label->icon));
      entries.emplace_back(std::move(entry));
    } else if (auto *link = std::get_if<MetadataLinkNode>(&child)) {
      entries.emplace_back(MetadataLink{
          .title = std::move(link->title), .text = std::move(link->text), .target = std::move(link->target)});
    } else if (std::holds_alternative<MetadataSeparatorNode>(child)) {
      entries.emplace_back(MetadataSeparator{});
    } else {
      auto &tagList = std::get<TagListNode>(child);
      MetadataTagList entry{.title = std::move(tagList.title), .tags = {}};
      entry.tags.reserve(tagList.children.size());
      for (TagItemNode &tag : tagList.children)
        entry.tags.push_back(MetadataTag{.text = std::move(tag.text),
                                         .icon = toImageLike(std::move(tag.icon)),
                                         .color = toColorLike(std::move(tag.color)),
                                         .onAction = std::move(tag.onAction)});
      entries.emplace_back(std::move(entry));
    }
  }
  return entries;
}

} // namespace render
