/*
 * Drives a terminal program inside a detached tmux server by running the tmux client once per
 * operation. The session's methods build argument lists, tmux() puts the session's socket in front
 * and turns a failed exit into an exception, and runTmux spawns the process and collects what it
 * prints. Captures are then cut into plain lines or parsed into styled cells. Nothing reports a
 * change in the pane, so the wait methods poll with fresh captures. rows_ has to follow the
 * window's height, because captures are padded or cut to it.
 */
#include "TmuxSession.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace piptub::e2e {
namespace {

// The status stays -1 when tmux could not be spawned or did not exit normally, so callers that
// test for 0 treat both like a failed command.
struct Result {
  int status = -1;
  std::string output;
  std::string errors;
};

// Reads until end of file, which comes only when every copy of the pipe's write end is closed. A
// read interrupted by a signal is repeated; another error ends the text with what arrived so far.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0)
      text.append(buffer, static_cast<std::size_t>(count));
    else if (count < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  return text;
}

// Runs tmux with the arguments; the environment is ours without the
// variables that would tie the client to a tmux the tests may run inside.
Result runTmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"tmux"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // argv points into the strings of words, so words must be complete before this loop and must
  // outlive the spawn.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<char*> envp;
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "TMUX=", 5) == 0 || std::strncmp(*variable, "TMUX_PANE=", 10) == 0) continue;
    envp.push_back(*variable);
  }
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  // O_CLOEXEC keeps the pipes' own descriptors out of the child. The copies that dup2 makes on 1
  // and 2 do not carry the flag and stay open there.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  // posix_spawnp returns the error number, 0 for success. The parent's write ends are closed soon
  // after, or readAll would wait for an end of file that never comes.
  int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);

  Result result;
  if (spawned == 0) {
    // tmux prints little; read the error pipe after the output one.
    result.output = readAll(out[0]);
    result.errors = readAll(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(out[0]);
  ::close(err[0]);
  return result;
}

// A fresh folder for the server's socket, so that nothing is left elsewhere.
std::string makeSocketFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "piptub-tmux-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the tmux socket");
  return pattern;
}

// Quotes text so that sh takes it literally. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and empty
// text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Applies one SGR parameter list to the running style.
void applySgr(const std::vector<int>& codes, StyledCell& style) {
  if (codes.empty()) {
    style = StyledCell{};
    return;
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    // Takes the operands of 38 or 48 and moves i past them, so that they are not read as codes of
    // their own. In 48;5;4 the background becomes 4; without the skip, the 5 would turn on
    // blinking.
    auto extended = [&](int& colour) {
      if (i + 2 < codes.size() && codes[i + 1] == 5) {
        colour = codes[i + 2];
        i += 2;
      } else if (i + 4 < codes.size() && codes[i + 1] == 2) {
        colour = -2;  // a direct RGB colour; the tests here never use one
        i += 4;
      }
    };
    // Codes without a branch here are ignored. Bright colours follow the basic eight: 93 gives 93
    // - 90 + 8 = 11.
    if (code == 0) style = StyledCell{};
    else if (code == 1) style.bold = true;
    else if (code == 5) style.blink = true;
    else if (code == 7) style.reverse = true;
    else if (code == 22) style.bold = false;
    else if (code == 25) style.blink = false;
    else if (code == 27) style.reverse = false;
    else if (code >= 30 && code <= 37) style.foreground = code - 30;
    else if (code == 38) extended(style.foreground);
    else if (code == 39) style.foreground = -1;
    else if (code >= 40 && code <= 47) style.background = code - 40;
    else if (code == 48) extended(style.background);
    else if (code == 49) style.background = -1;
    else if (code >= 90 && code <= 97) style.foreground = code - 90 + 8;
    else if (code >= 100 && code <= 107) style.background = code - 100 + 8;
  }
}

}  // namespace

std::vector<StyledRow> parseStyledCapture(std::string_view capture) {
  std::vector<StyledRow> rows(1);
  // tmux carries the style from one row to the next without repeating it.
  StyledCell style;
  for (std::size_t i = 0; i < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      // Looks for the sequence's final byte. Only 'm' changes the style; other sequences are
      // dropped, and an unfinished one ends the parse.
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') {
        std::vector<int> codes;
        std::string_view parameters = capture.substr(i + 2, end - i - 2);
        std::size_t start = 0;
        // The bound includes the end of the text, so an empty last parameter still counts as 0:
        // "1;" gives 1 and 0. An empty list gives no codes, which applySgr takes as a reset.
        while (start <= parameters.size() && !parameters.empty()) {
          std::size_t stop = parameters.find_first_of(";:", start);
          if (stop == std::string_view::npos) stop = parameters.size();
          std::string number(parameters.substr(start, stop - start));
          codes.push_back(number.empty() ? 0 : std::stoi(number));
          start = stop + 1;
        }
        applySgr(codes, style);
      }
      i = end + 1;
    } else {
      // The lead byte tells the length of the UTF-8 character: 0xE2 means three bytes, which
      // together make one cell.
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      StyledCell cell = style;
      cell.text = std::string(capture.substr(i, length));
      rows.back().push_back(cell);
      i += length;
    }
  }
  // A final newline has opened one row too many. Empty input keeps its single empty row.
  if (rows.size() > 1 && rows.back().empty()) rows.pop_back();
  return rows;
}

bool TmuxSession::available() { return runTmux({"-V"}).status == 0; }

TmuxSession::TmuxSession(const Options& options)
    : folder_(makeSocketFolder()), socket_(folder_ + "/socket"), rows_(options.rows) {
  // exec makes env, and then /bin/sh, take over the process of the shell that tmux starts, so
  // panePid() gives the shell that runs the command.
  std::string command = "exec env";
  std::string terminal = "tmux-256color";
  for (const auto& [name, value] : options.environment) {
    command += " " + shellQuoted(name + "=" + value);
    // If TERM is listed twice the last one wins, as it does for env.
    if (name == "TERM") terminal = value;
  }
  command += " /bin/sh -c " + shellQuoted(options.command);

  // One client call carries all the commands, so the options are already in force when new-session
  // opens the pane. -d lets this work without a terminal of our own.
  Result started = runTmux({"-S", socket_, "-f", "/dev/null", "start-server", ";",
                            "set-option", "-g", "default-terminal", terminal, ";",
                            "set-option", "-g", "default-shell", "/bin/sh", ";",
                            "set-option", "-g", "status", "off", ";",
                            "new-session", "-d", "-s", "e2e", "-x", std::to_string(options.columns), "-y",
                            std::to_string(options.rows), command});
  if (started.status != 0) {
    // The destructor does not run when a constructor throws, so the folder is removed here.
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    throw std::runtime_error("tmux did not start: " + started.errors);
  }
}

TmuxSession::~TmuxSession() {
  // Calls runTmux directly because tmux() would throw if the server had already gone. The folder
  // goes last, since the socket in it is the way to reach the server.
  runTmux({"-S", socket_, "kill-server"});
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> full = {"-S", socket_};
  full.insert(full.end(), arguments.begin(), arguments.end());
  Result result = runTmux(full);
  if (result.status != 0) throw std::runtime_error("tmux " + arguments.front() + " failed: " + result.errors);
  return result.output;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  for (const auto& key : keys) tmux({"send-keys", "-t", "e2e", key});
}

// With -l the text is typed literally: "Enter" is five letters here, but a key in sendKeys.
void TmuxSession::sendText(std::string_view text) { tmux({"send-keys", "-t", "e2e", "-l", std::string(text)}); }

std::vector<std::string> TmuxSession::screen() const {
  auto lines = splitLines(tmux({"capture-pane", "-p", "-t", "e2e"}));
  lines.resize(static_cast<std::size_t>(rows_));
  // For a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line is
  // erased.
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// A row outside 1 to rows_ makes at() throw; row 0 wraps to a huge index.
std::string TmuxSession::row(int row) const { return screen().at(static_cast<std::size_t>(row - 1)); }

std::vector<StyledRow> TmuxSession::styledScreen() const {
  auto rows = parseStyledCapture(tmux({"capture-pane", "-p", "-e", "-t", "e2e"}));
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

bool TmuxSession::waitUntil(const std::function<bool()>& condition, Milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the deadline, so a timeout of zero still gets one look.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Milliseconds(20));
  }
}

bool TmuxSession::waitForText(std::string_view text, Milliseconds timeout) const {
  return waitUntil(
      [&] {
        // Each row is searched by itself, so text that wraps onto the next row is not found, nor
        // are blanks that screen() has trimmed from a row's end.
        for (const auto& line : screen())
          if (line.find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  // Changed only after tmux has accepted the new size, since tmux() throws otherwise.
  rows_ = rows;
}

std::string TmuxSession::format(const std::string& text) const {
  // tmux ends the value with a newline, which has to go before comparisons such as the one with
  // "1".
  std::string value = tmux({"display-message", "-p", "-t", "e2e", text});
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

TmuxSession::Cursor TmuxSession::cursor() const {
  // tmux counts from 0, so a cursor_y of 23 is row 24. Row and column come from two separate
  // commands, so the cursor should be at rest.
  return Cursor{std::stoi(format("#{cursor_y}")) + 1, std::stoi(format("#{cursor_x}")) + 1};
}

bool TmuxSession::alternateScreenOn() const { return format("#{alternate_on}") == "1"; }

int TmuxSession::panePid() const { return std::stoi(format("#{pane_pid}")); }

}  // namespace piptub::e2e
