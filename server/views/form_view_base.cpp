#include "server/views/form_view_base.h"

#include "server/core/text_preview.h"
#include "server/views/list_view_host.h"

#include <QMetaProperty>

bool FormViewBase::inputFilter(QKeyEvent *event) { return ListViewHost::filterQuickAccess(event, listModel()); }

void FormViewBase::pushed() { m_shownValues = fieldValues(); }

int FormViewBase::editBound() const { return int(core::kMaxEditedLength); }

bool FormViewBase::hasUnsavedEdits() const { return m_shownValues && *m_shownValues != fieldValues(); }

QVariantList FormViewBase::fieldValues() const {
  QVariantList values;
  const QMetaObject *meta = metaObject();
  for (int i = FormViewBase::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.isWritable())
      values.append(property.read(this));
  }
  return values;
}
