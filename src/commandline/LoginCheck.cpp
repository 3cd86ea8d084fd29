/*
 * Looks up the user's login file and either returns its refusal, which ends the check, or prints
 * up to two warnings and returns an empty string.
 */
#include "commandline/LoginCheck.h"

#include "caldav/LoginFile.h"
#include "commandline/Messages.h"

namespace piptub::commandline {

std::string checkLoginFile(const std::string& url, Context& context) {
  const caldav::LoginFile login = caldav::findLoginFile();
  if (!login.refusal.empty()) return login.refusal;
  // Both warnings leave the result empty, so the caller may go on; only a refusal stops it.
  if (login.readableByOthers)
    context.err << piptubName << ": warning: other users can read " << login.path
                << " and the password in it; chmod 600 " << login.path << '\n';
  if (std::string warning = caldav::plainHttpWarning(url, login); !warning.empty())
    context.err << piptubName << ": " << warning << '\n';
  return {};
}

}  // namespace piptub::commandline
