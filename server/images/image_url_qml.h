// The image reference as QML handles it: the value type `imageUrl` (ImageUrl) wraps one ImageURL
// so QML can pass references around and derive modified copies, and the singleton "Img"
// (ImageSource) builds them. GUI thread, like everything QML touches.
#pragma once

#include "server/images/image_url.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class ImageUrl {
  Q_GADGET
  QML_VALUE_TYPE(imageUrl)
  Q_PROPERTY(bool valid READ valid FINAL)
  Q_PROPERTY(bool isThemeSensitive READ isThemeSensitive FINAL)

public:
  ImageUrl() = default;
  ImageUrl(ImageURL url) : m_url(std::move(url)) {} // NOLINT(google-explicit-constructor)

  const ImageURL &url() const { return m_url; }
  bool valid() const { return m_url.isValid(); }
  // Built-in icons, local files and symbols follow the theme, and so does anything with a fill
  // or a background tint: a theme change must reload them.
  bool isThemeSensitive() const;

  // Each returns a changed copy; the receiver stays as it is.
  Q_INVOKABLE ImageUrl withFallback(const ImageUrl &fb) const;
  // A tint name of the URL form, exact case; any other text leaves the copy unchanged.
  Q_INVOKABLE ImageUrl withBackgroundTint(const QString &tint) const;
  Q_INVOKABLE ImageUrl withFillColor(const QColor &color) const;
  // A BuiltinIcon value; one outside the catalogue leaves the copy unchanged.
  Q_INVOKABLE ImageUrl withBadge(int icon) const;
  Q_INVOKABLE QString toString() const { return m_url.toString(); }

  bool operator==(const ImageUrl &other) const { return m_url == other.m_url; }

private:
  ImageURL m_url;
};

Q_DECLARE_METATYPE(ImageUrl)

// The singleton "Img": image references for QML code.
class ImageSource : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // A BuiltinIcon value; one outside the catalogue names question-mark-circle.
  Q_INVOKABLE ImageUrl icon(int icon) const;
  Q_INVOKABLE ImageUrl system(const QString &name) const { return ImageURL::system(name); }
  Q_INVOKABLE ImageUrl local(const QString &path) const { return ImageURL::local(path); }
  Q_INVOKABLE ImageUrl http(const QString &url) const { return ImageURL::http(QUrl(url)); }
  Q_INVOKABLE ImageUrl emoji(const QString &text) const { return ImageURL::emoji(text); }
  Q_INVOKABLE ImageUrl favicon(const QString &domain) const { return ImageURL::favicon(domain); }
  Q_INVOKABLE ImageUrl fileIcon(const QString &path) const;
  // The "icon" URL text form; anything else gives an invalid reference.
  Q_INVOKABLE ImageUrl parse(const QString &text) const { return ImageURL::fromUrlString(text); }
};

// The BuiltinIcon of a value from QML, or nothing for one outside the catalogue (also one that
// would wrap around in the 16-bit enumeration).
std::optional<BuiltinIcon> builtinIconFromInt(int value);
