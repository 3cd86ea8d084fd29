#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace piptub::e2e {

// One character cell of a pane as tmux reports it. Colours are terminal
// colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white, 8-15 their bright forms, up to 255), -1 for the default.
struct StyledCell {
  std::string text;  // one character, UTF-8
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};
using StyledRow = std::vector<StyledCell>;

// A program running in a tmux pane of a private tmux server (its own socket
// in a temporary folder of its own, no configuration file, no status line),
// for end-to-end tests of the real binaries: send keys, read the screen with
// its colours, resize, and wait for text with a bounded timeout. The
// destructor kills only that server and removes the folder.
class TmuxSession {
 public:
  using Milliseconds = std::chrono::milliseconds;
  static constexpr Milliseconds defaultTimeout{5000};

  struct Options {
    int columns = 80;
    int rows = 25;
    // A shell command line, run by /bin/sh in the pane.
    std::string command;
    // Set for the command; TERM also becomes the server's default-terminal.
    std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "tmux-256color"},
                                                                    {"LC_ALL", "C.UTF-8"}};
  };

  // Whether a tmux binary can be run; tests skip without one.
  static bool available();

  // Starts the server and the pane; throws std::runtime_error when tmux fails.
  explicit TmuxSession(const Options& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Key names as tmux spells them ("Up", "Enter", "Escape", "C-c", "F1"), each
  // sent by its own send-keys, so an Esc never merges with the next key.
  void sendKeys(const std::vector<std::string>& keys);
  // Characters typed as they are.
  void sendText(std::string_view text);

  // The pane's rows, trailing blanks removed; always `rows` of them.
  std::vector<std::string> screen() const;
  // 1-based row of screen().
  std::string row(int row) const;
  // The rows with their colours. tmux reports a row only up to its last
  // written cell, so cells a terminal cleared with a colour may be missing.
  std::vector<StyledRow> styledScreen() const;

  // Polls until `text` is on the screen (true) or the timeout passes (false).
  bool waitForText(std::string_view text, Milliseconds timeout = defaultTimeout) const;
  // Polls until `condition` holds (true) or the timeout passes (false).
  bool waitUntil(const std::function<bool()>& condition, Milliseconds timeout = defaultTimeout) const;

  void resize(int columns, int rows);

  struct Cursor {
    int row;  // 1-based
    int column;
  };
  Cursor cursor() const;
  bool alternateScreenOn() const;
  // The process the pane runs (the shell for the command).
  int panePid() const;

  // Any other tmux command on this server; returns what it prints.
  std::string tmux(const std::vector<std::string>& arguments) const;

 private:
  std::string format(const std::string& text) const;

  std::string folder_;
  std::string socket_;
  int rows_;
};

// Parses the output of `capture-pane -p -e` into styled rows.
std::vector<StyledRow> parseStyledCapture(std::string_view capture);

}  // namespace piptub::e2e
