// The base of views that show a page of their own rather than a list: forms, error and empty
// pages. The search bar stays in the window but takes no typing (the page's fields do), the status
// bar and header show, and there is neither a list model nor a search accessory. Each form names
// its QML component and initial properties.
//
// A form's fields are the writable properties its class declares: what they hold when the form
// first shows is noted, and a form whose fields hold anything else has unsaved edits, until the form
// notes them handed on.
//
// GUI thread only.
#pragma once

#include "server/views/base_view.h"

#include <QVariantList>

#include <optional>

class FormViewBase : public ViewHostBase {
  Q_OBJECT
  // The most a field of the form edits (core::kMaxEditedLength): its editor refuses a key or a
  // paste past it, and a stored text past it is held.
  Q_PROPERTY(int editBound READ editBound CONSTANT)

public:
  using ViewHostBase::ViewHostBase;

  int editBound() const;

  bool searchInteractive() const override { return false; }
  // A form's keys go to its first field; a view on this base without fields says otherwise.
  KeyHome keyHome() const override { return KeyHome::Field; }
  // As a list view's: Control with a digit runs a quick-access row, of which a form has none.
  bool inputFilter(QKeyEvent *event) override;
  void pushed() override;
  bool hasUnsavedEdits() const override;

protected:
  // What the fields hold now was handed on (saved, or kept by a store that writes it once it
  // can): nothing of it is lost when the form goes; only what is typed after it counts as unsaved.
  void noteFieldsHandedOn() { m_shownValues = fieldValues(); }

private:
  QVariantList fieldValues() const;

  std::optional<QVariantList> m_shownValues;
};
