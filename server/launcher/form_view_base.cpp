/*
 * Hands a form's keys to the list host's quick-access filter, with the form's list model.
 */
#include "server/launcher/form_view_base.h"

#include "server/launcher/list_view_host.h"

bool FormViewBase::inputFilter(QKeyEvent *event) { return ListViewHost::filterQuickAccess(event, listModel()); }
