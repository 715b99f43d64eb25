// "Ipc/fsQuery" answered by the file service: the IPC query becomes the indexer's parameters, and
// each hit keeps the indexer's order, with its score rounded to a whole, non-negative number.
// While no indexer answers, the query is refused with the reason and what to do, rather than
// answered with an empty list that looks like no match.
#pragma once

#include "server/ipc/ipc_context.h"

class FileService;

// The service must outlive every connection; the start-up's registry does.
std::function<ipc_gen::Outcome<QFuture<std::vector<IpcFileHit>>>(const IpcFileQuery &)>
fileSearchThrough(FileService &files);
