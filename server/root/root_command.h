// The command whose view is the root search. The server launches it once, right after the
// launcher window exists, so that the root view is the first view on the navigation stack and
// stays at its bottom. It belongs to no extension.
#pragma once

#include "server/root/root_view_host.h"
#include "server/views/view_command.h"

class RootCommand : public BuiltinViewCommand<RootViewHost> {
public:
  QString id() const override { return QStringLiteral("root"); }
  QString name() const override { return {}; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Orvanta); }
  QString navigationTitle() const override { return {}; }
};
