#include "server/views/form_view_base.h"

#include "server/views/list_view_host.h"

bool FormViewBase::inputFilter(QKeyEvent *event) { return ListViewHost::filterQuickAccess(event, listModel()); }
