#pragma once

#include <cups/cups.h>

#include <memory>

namespace piptub::printer {

// The functions of libcups that printing uses, looked up once in the shared
// library loaded at run time. The program is not linked with libcups: the
// library and the thirty or so it pulls in would be loaded at every start,
// though most runs never print. Only the header's types are used at build time.
struct CupsLibrary {
  decltype(&::cupsServer) server;
  decltype(&::ippPort) port;
  decltype(&::cupsEncryption) encryption;
  decltype(&::httpConnect2) connect;
  decltype(&::httpSetTimeout) setTimeout;
  decltype(&::httpClose) close;
  decltype(&::httpGetFd) socket;
  decltype(&::httpGetStatus) lastStatus;
  // The server's clock, from the Date of its last answer.
  decltype(&::httpGetField) getField;
  decltype(&::httpGetDateTime) dateTime;
  decltype(&::cupsSetPasswordCB2) setPasswordCallback;
  decltype(&::cupsGetNamedDest) getNamedDest;
  decltype(&::cupsFreeDests) freeDests;
  decltype(&::cupsGetOption) getOption;
  decltype(&::cupsCopyDestInfo) copyDestInfo;
  decltype(&::cupsFreeDestInfo) freeDestInfo;
  decltype(&::cupsCheckDestSupported) checkDestSupported;
  decltype(&::cupsCreateDestJob) createDestJob;
  decltype(&::cupsStartDestDocument) startDestDocument;
  decltype(&::cupsWriteRequestData) writeRequestData;
  decltype(&::cupsFinishDestDocument) finishDestDocument;
  decltype(&::cupsLastError) lastError;
  // What became of a job, releasing and cancelling it: IPP requests on a
  // job of the user's own, and the list of the user's jobs not yet done.
  decltype(&::cupsUser) user;
  decltype(&::ippNewRequest) newRequest;
  decltype(&::ippAddString) addString;
  decltype(&::cupsDoRequest) doRequest;
  decltype(&::ippGetStatusCode) statusCode;
  decltype(&::ippFindAttribute) findAttribute;
  decltype(&::ippGetInteger) getInteger;
  decltype(&::ippGetString) getString;
  decltype(&::ippGetCount) getCount;
  decltype(&::ippDelete) deleteMessage;
  decltype(&::cupsGetJobs2) getJobs;
  decltype(&::cupsFreeJobs) freeJobs;

  // Loads the library (e.g. "libcups.so.2") and looks up every function;
  // empty when the library or one of its functions is missing. The library
  // stays loaded for the rest of the run.
  static std::unique_ptr<CupsLibrary> load(const char* libraryName);
};

}  // namespace piptub::printer
