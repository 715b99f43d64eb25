// The generic empty page: a centred icon, title and description where there is nothing to show
// (a store page whose extension is gone, a browser command without a connected browser). It has no
// search and no actions of its own.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"
#include "server/views/form_view_base.h"

#include <QString>

class EmptyViewHost : public FormViewBase {
  Q_OBJECT

public:
  EmptyViewHost(QString title, QString description, ImageURL icon, QObject *parent = nullptr);

  // No field: its keys are its actions.
  KeyHome keyHome() const override { return KeyHome::View; }
  // "EmptyView".
  QUrl qmlComponentUrl() const override;
  // "title", "description", and "icon" only when the icon is valid: the page's own magnifying
  // glass stands in for an invalid one.
  QVariantMap qmlProperties() const override;

private:
  QString m_title;
  QString m_description;
  ImageURL m_icon;
};
