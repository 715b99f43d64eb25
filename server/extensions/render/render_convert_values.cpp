// Conversion of the prop values several node kinds share: images, colours, shortcuts, accessories
// and drag content.
#include "server/config/keybind_manager.h"
#include "server/extensions/render/render_convert.h"

#include <QList>
#include <QUrl>

#include <array>
#include <string_view>
#include <utility>

namespace render {

namespace {

// The UTF-8 bytes are decoded into a new UTF-16 QString, so this copies although the parameter is
// an rvalue; the std::string keeps its content until its owner lets it go.
QString qText(std::string &&text) { return QString::fromStdString(text); }

// The first form present decides: a plain string, then raw, then themed, then light with an
// optional dark. A light of "a.png" without a dark gives the pair of "a.png" and a null QString;
// an object with none of raw, themed and light gives one empty source.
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
  // A tint, mask or fallback alone has no image to apply to, so it is dropped here.
  return std::monostate{};
}

ImageLike sourceTextImage(std::string &&text) {
  return ExtensionImageDescription{
      .source = qText(std::move(text)), .fallback = std::nullopt, .tintColor = std::nullopt, .mask = std::nullopt};
}

// Tag, text and date accessories all split into text and colour here. A plain string leaves the
// colour unset, which stays distinct from the invalid colour that an empty colour object gives.
std::pair<std::string, std::optional<ColorLike>> toAccessoryText(LabelText &&text) {
  if (auto *plain = std::get_if<std::string>(&text))
    return {std::move(*plain), std::nullopt};
  auto &object = std::get<LabelTextObject>(text);
  return {std::move(object.value), toColorLike(std::move(object.color))};
}

// The innermost KeybindSnapshotScope of this thread, if any.
thread_local KeybindSnapshotScope *t_scope = nullptr;

Keyboard::Shortcut commonShortcut(Keybind bind) {
  return t_scope ? t_scope->bindings().shortcutFor(bind) : Keyboard::Shortcut::fromKeybind(bind);
}

} // namespace

// Scopes nest like a stack: each remembers the one it covers and puts it back when it ends.
// t_scope holds the bare address of this object, so scopes must end in reverse order, on the
// thread that made them, as local variables do.
KeybindSnapshotScope::KeybindSnapshotScope() : m_previous(t_scope) { t_scope = this; }

KeybindSnapshotScope::~KeybindSnapshotScope() { t_scope = m_previous; }

// The scope shares ownership of the snapshot, so the reference stays valid as long as the scope
// lives, even when newer bindings are published meanwhile. A nested scope loads its own snapshot
// rather than taking the outer one's.
const KeybindBindings &KeybindSnapshotScope::bindings() {
  if (!m_bindings)
    m_bindings = KeybindManager::bindings();
  return *m_bindings;
}

// --- Images and colours ---

ImageLike toImageLike(ImageSpec &&spec) {
  if (auto *text = std::get_if<std::string>(&spec))
    return sourceTextImage(std::move(*text));
  return imageObjectToImageLike(std::move(std::get<ImageObject>(spec)));
}

// The unwrapped value is exactly an ImageSpec, so the call below picks the plain overload and does
// not come back to this one.
BoxedOptional<ImageLike> toImageLike(std::optional<ImageSpec> &&spec) {
  if (!spec)
    return std::nullopt;
  return toImageLike(std::move(*spec));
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
  // The object's own source or file icon wins over its value: with source "a.png" and value
  // "b.png" the icon is "a.png". An object with none of the three also goes this way and becomes
  // the empty image.
  if (object.source || object.fileIcon || !object.value)
    return imageObjectToImageLike(std::move(static_cast<ImageObject &>(object)));
  return toImageLike(std::move(*object.value));
}

BoxedOptional<ImageLike> toImageLike(std::optional<ListItemIcon> &&icon) {
  if (!icon)
    return std::nullopt;
  return toImageLike(std::move(*icon));
}

GridItemContent toGridContent(GridContent &&content, std::optional<std::string> &tooltip) {
  if (auto *text = std::get_if<std::string>(&content))
    return sourceTextImage(std::move(*text));
  auto &object = std::get<GridContentObject>(content);
  // The caller's tooltip is replaced only when the content brings one; otherwise, and for the
  // plain string form above, it stays as it was passed in.
  if (object.tooltip)
    tooltip = std::move(object.tooltip);
  // Colour comes before value, and value before the object's own source or file icon.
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
    // A raw colour that matches no role name exactly, case included, is passed on as text and not
    // checked here. Raw also wins when the spec has a dynamic pair as well.
    return qText(std::move(*spec.raw));
  }
  if (spec.dynamic)
    return LightDarkColor{.light = qText(std::move(spec.dynamic->light)),
                          .dark = qText(std::move(spec.dynamic->dark)),
                          .adjustContrast = spec.dynamic->adjustContrast};
  return QColor();
}

std::optional<ColorLike> toColorLike(std::optional<ColorSpec> &&spec) {
  if (!spec)
    return std::nullopt;
  return toColorLike(std::move(*spec));
}

// The theme's light or dark choice is read from the theme service's published theme, which this
// worker never creates.
std::optional<ImageURL> toLabelIcon(std::optional<ImageSpec> &&icon) {
  if (!icon)
    return std::nullopt;
  return ImageURL::fromImageLike(toImageLike(std::move(*icon)));
}

// --- Shared records ---

Keyboard::Shortcut toKeyboardShortcut(const ShortcutSpec &node) {
  if (const auto *keyForm = std::get_if<ShortcutKeyForm>(&node)) {
    const auto key = Keyboard::keyFromName(QString::fromStdString(keyForm->key));
    // One unknown key name discards the whole shortcut, its modifiers too, whereas an unknown
    // modifier name below is merely skipped. Modifiers are flags joined by OR, so their order and
    // repeats make no difference.
    if (!key)
      return Keyboard::Shortcut(Qt::Key_unknown, Qt::NoModifier, false);
    Qt::KeyboardModifiers modifiers;
    for (const std::string &name : keyForm->modifiers)
      if (const auto modifier = Keyboard::modifierFromName(QString::fromStdString(name)))
        modifiers |= *modifier;
    return Keyboard::Shortcut(*key, modifiers);
  }
  const auto &name = std::get<std::string>(node);
  // Common names are looked up before the text is parsed, so that they follow the keybind bindings
  // and are not read as key text.
  if (const auto bind = keybindOfCommonShortcut(name))
    return commonShortcut(*bind);
  // The text form reads "" as no shortcut (a cleared binding); an extension's "" is one empty
  // part, which stands for the plus key.
  if (name.empty())
    return Keyboard::Shortcut(Qt::Key_Plus, Qt::NoModifier);
  return Keyboard::Shortcut::fromString(QString::fromStdString(name));
}

std::optional<Keyboard::Shortcut> toKeyboardShortcut(const std::optional<ShortcutSpec> &spec) {
  if (!spec)
    return std::nullopt;
  return toKeyboardShortcut(*spec);
}

std::expected<AccessoryModel, std::string> toAccessoryModel(AccessorySpec &&node) {
  AccessoryModel model;
  if (node.tag) {
    auto [text, color] = toAccessoryText(std::move(*node.tag));
    model.content = AccessoryTag{.color = std::move(color), .text = std::move(text)};
  } else if (node.text) {
    auto [text, color] = toAccessoryText(std::move(*node.text));
    model.content = AccessoryText{.color = std::move(color), .text = std::move(text)};
  } else if (node.date) {
    auto [text, color] = toAccessoryText(std::move(*node.date));
    // What a Date of the extension's becomes in JSON, with or without its milliseconds, or a
    // time with an offset; one without is local time, as the extension's own Date reads it.
    QDateTime time = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    // The QString was made from a copy, so the text is still whole and can be moved into the
    // error. The accessory's icon and tooltip are not converted in that case.
    if (!time.isValid())
      return std::unexpected(std::move(text));
    model.content = AccessoryDate{.color = std::move(color), .time = std::move(time)};
  }
  // Icon and tooltip are taken over whichever content was chosen, and also when there was none: an
  // accessory may be just an icon.
  model.icon = toImageLike(std::move(node.icon));
  model.tooltip = std::move(node.tooltip);
  return model;
}

// HTML wins over URLs, and URLs over plain text. HTML keeps the text beside it as its plain form,
// while URLs drop it: two URLs with the text "x" leave only the two URLs. HTML and text count by
// presence, even when empty; URLs count only when the list holds one.
DragContentModel toDragContent(std::optional<DragContentSpec> &&spec) {
  if (!spec)
    return std::nullopt;
  if (spec->html) {
    spec->urls.clear();
    return std::move(*spec);
  }
  if (!spec->urls.empty()) {
    spec->text.reset();
    return std::move(*spec);
  }
  if (spec->text)
    return std::move(*spec);
  return std::nullopt;
}

// The order of the tests matches toDragContent, so content that went through it comes out in the
// form it was kept for. The content is only read, and can be converted again for a later drag.
std::optional<ClipboardContent> toClipboardContent(const DragContentSpec &content) {
  if (content.html) {
    ClipboardHtml html{.html = QString::fromStdString(*content.html), .text = std::nullopt};
    if (content.text)
      html.text = QString::fromStdString(*content.text);
    return html;
  }
  if (!content.urls.empty()) {
    ClipboardUrlList list;
    list.urls.reserve(qsizetype(content.urls.size()));
    for (const std::string &url : content.urls)
      list.urls.append(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    return list;
  }
  if (content.text)
    return ClipboardText{QString::fromStdString(*content.text)};
  return std::nullopt;
}

} // namespace render
