/*
 * Binds libcups at run time: opens the shared library by name, then fills a table of function
 * pointers that the printing code calls through. The table is handed out only when complete, so
 * callers test the one pointer to it and not the single functions. CupsPrinter asks for it once
 * and keeps the result, null included.
 */
#include "console/printer/CupsLibrary.h"

#include <dlfcn.h>

#include "console/LibrarySymbol.h"

namespace piptub::printer {

// RTLD_NOW resolves the library's own undefined functions while it loads, so a broken installation
// shows here as a null handle and not in the middle of a print job. RTLD_LOCAL keeps its symbols
// from resolving references in libraries loaded later.
std::unique_ptr<CupsLibrary> CupsLibrary::load(const char* libraryName) {
  // Never closed: libcups keeps per-thread state and exit handlers of its own.
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  // The empty parentheses of make_unique zero the struct, so a pointer not looked up below stays
  // null.
  auto cups = std::make_unique<CupsLibrary>();
  // The chain stops at the first name not found. The compiler does not tie a name to its field: a
  // new function needs both a field in the struct and a line here.
  const bool complete = lookUp(library, "cupsServer", cups->server) && lookUp(library, "ippPort", cups->port) &&
                        lookUp(library, "cupsEncryption", cups->encryption) &&
                        lookUp(library, "httpConnect2", cups->connect) &&
                        lookUp(library, "httpSetTimeout", cups->setTimeout) &&
                        lookUp(library, "httpClose", cups->close) &&
                        lookUp(library, "httpGetFd", cups->socket) &&
                        lookUp(library, "httpGetStatus", cups->lastStatus) &&
                        lookUp(library, "httpGetField", cups->getField) &&
                        lookUp(library, "httpGetDateTime", cups->dateTime) &&
                        lookUp(library, "cupsSetPasswordCB2", cups->setPasswordCallback) &&
                        lookUp(library, "cupsGetNamedDest", cups->getNamedDest) &&
                        lookUp(library, "cupsFreeDests", cups->freeDests) &&
                        lookUp(library, "cupsGetOption", cups->getOption) &&
                        lookUp(library, "cupsCopyDestInfo", cups->copyDestInfo) &&
                        lookUp(library, "cupsFreeDestInfo", cups->freeDestInfo) &&
                        lookUp(library, "cupsCheckDestSupported", cups->checkDestSupported) &&
                        lookUp(library, "cupsCreateDestJob", cups->createDestJob) &&
                        lookUp(library, "cupsStartDestDocument", cups->startDestDocument) &&
                        lookUp(library, "cupsWriteRequestData", cups->writeRequestData) &&
                        lookUp(library, "cupsFinishDestDocument", cups->finishDestDocument) &&
                        lookUp(library, "cupsLastError", cups->lastError) &&
                        lookUp(library, "cupsUser", cups->user) &&
                        lookUp(library, "ippNewRequest", cups->newRequest) &&
                        lookUp(library, "ippAddString", cups->addString) &&
                        lookUp(library, "cupsDoRequest", cups->doRequest) &&
                        lookUp(library, "ippGetStatusCode", cups->statusCode) &&
                        lookUp(library, "ippFindAttribute", cups->findAttribute) &&
                        lookUp(library, "ippGetInteger", cups->getInteger) &&
                        lookUp(library, "ippGetString", cups->getString) &&
                        lookUp(library, "ippGetCount", cups->getCount) &&
                        lookUp(library, "ippDelete", cups->deleteMessage) &&
                        lookUp(library, "cupsGetJobs2", cups->getJobs) &&
                        lookUp(library, "cupsFreeJobs", cups->freeJobs);
  // The partly filled table is freed here, while the library stays mapped.
  if (!complete) return nullptr;
  return cups;
}

}  // namespace piptub::printer
