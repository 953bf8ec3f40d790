/*
 * Parses and edits a command line and holds the process-wide one. Words come from argv or from
 * SplitCommandLineString and pass through InitFromWords, which keeps argv_ in the order program,
 * switches, arguments. args_begin_ marks the first argument, and switches_ maps prefix-less names
 * to values. Every public method takes mutex_, and every mutating one first asks Writable, so a
 * read-only line ignores changes and logs a warning. InitGlobalCommandLine creates the global line
 * once and leaves it read-only.
 */
#include "runtime/core/command_line.h"

#include "include/base/cef_logging.h"

namespace runtime::core {

namespace {

// The length of the switch prefix of |word| ("--" or "-"), 0 for none.
size_t SwitchPrefixLength(const std::string& word) {
  // rfind at position 0 can only match at the start, so this is a prefix test. "--" is tested
  // first so that "--x" counts as a two-character prefix.
  if (word.rfind("--", 0) == 0) {
    return 2;
  }
  if (word.rfind("-", 0) == 0) {
    return 1;
  }
  return 0;
}

// Whether |word| is a switch; if so its name (with prefix) and value.
bool IsSwitch(const std::string& word,
              std::string* switch_string,
              std::string* switch_value) {
  switch_string->clear();
  switch_value->clear();
  const size_t prefix_length = SwitchPrefixLength(word);
  // A lone "-" or "--" is not a switch and stays an argument.
  if (prefix_length == 0 || prefix_length == word.size()) {
    return false;
  }
  // Only the first '=' splits the word: "--a=b=c" gives "--a" and "b=c". With no '=', the whole
  // word is the name and the value stays empty.
  const size_t equals = word.find('=');
  *switch_string = word.substr(0, equals);
  if (equals != std::string::npos) {
    *switch_value = word.substr(equals + 1);
  }
  return true;
}

// Allocated on the heap and never deleted, so the mutex and the slot outlive static destruction
// and stay usable at exit.
std::mutex& GlobalMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

CefRefPtr<CommandLineImpl>& GlobalSlot() {
  static CefRefPtr<CommandLineImpl>* slot = new CefRefPtr<CommandLineImpl>;
  return *slot;
}

}  // namespace

// argv_ starts with one empty program word, so argv_[0] always exists.
CommandLineImpl::CommandLineImpl() : argv_(1) {}

void CommandLineImpl::SetReadOnly(bool read_only) {
  std::lock_guard<std::mutex> lock(mutex_);
  read_only_ = read_only;
}

std::vector<std::string> CommandLineImpl::Argv() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return argv_;
}

bool CommandLineImpl::HasSwitchUtf8(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return switches_.count(name) > 0;
}

std::string CommandLineImpl::SwitchValueUtf8(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

std::map<std::string, std::string> CommandLineImpl::SwitchesUtf8() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return switches_;
}

std::vector<std::string> CommandLineImpl::ArgumentsUtf8() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<std::string>(
      argv_.begin() + static_cast<std::ptrdiff_t>(args_begin_), argv_.end());
}

bool CommandLineImpl::IsValid() {
  return true;
}

bool CommandLineImpl::IsReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

// The copy is created before the lock and no other thread can see it yet, so only this line's
// mutex is taken. read_only_ is not copied, so the copy starts writable.
CefRefPtr<CefCommandLine> CommandLineImpl::Copy() {
  CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
  std::lock_guard<std::mutex> lock(mutex_);
  copy->argv_ = argv_;
  copy->args_begin_ = args_begin_;
  copy->switches_ = switches_;
  return copy;
}

void CommandLineImpl::InitFromArgv(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // A null argv gives no words, and a null entry becomes an empty word.
  for (int i = 0; argv && i < argc; ++i) {
    words.emplace_back(argv[i] ? argv[i] : "");
  }
  // The words are built before locking, so the lock covers only the state change.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  InitFromWords(words);
}

void CommandLineImpl::InitFromString(const CefString& command_line) {
  const std::vector<std::string> words =
      SplitCommandLineString(command_line.ToString());
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  InitFromWords(words);
}

void CommandLineImpl::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  // Keeps the program and drops all switches and arguments.
  argv_.resize(1);
  args_begin_ = 1;
  switches_.clear();
}

void CommandLineImpl::GetArgv(std::vector<CefString>& argv) {
  argv.clear();
  // Argv returns a copy taken under the lock, so the conversion below runs unlocked.
  for (const std::string& word : Argv()) {
    argv.emplace_back(word);
  }
}

// Words are joined with single spaces and no quoting, so a word containing blanks does not split
// back the same way.
CefString CommandLineImpl::GetCommandLineString() {
  std::string text;
  for (const std::string& word : Argv()) {
    if (!text.empty()) {
      text += ' ';
    }
    text += word;
  }
  return text;
}

CefString CommandLineImpl::GetProgram() {
  std::lock_guard<std::mutex> lock(mutex_);
  return argv_[0];
}

void CommandLineImpl::SetProgram(const CefString& program) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  argv_[0] = program.ToString();
}

bool CommandLineImpl::HasSwitches() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !switches_.empty();
}

bool CommandLineImpl::HasSwitch(const CefString& name) {
  return HasSwitchUtf8(name.ToString());
}

CefString CommandLineImpl::GetSwitchValue(const CefString& name) {
  return SwitchValueUtf8(name.ToString());
}

void CommandLineImpl::GetSwitches(SwitchMap& switches) {
  switches.clear();
  for (const auto& [name, value] : SwitchesUtf8()) {
    switches.emplace(name, value);
  }
}

void CommandLineImpl::AppendSwitch(const CefString& name) {
  AppendSwitchWithValue(name, CefString());
}

void CommandLineImpl::AppendSwitchWithValue(const CefString& name,
                                            const CefString& value) {
  const std::string switch_string = name.ToString();
  // An empty name is dropped before the read-only check, so nothing is logged for it.
  if (switch_string.empty()) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  AppendSwitchLocked(switch_string, value.ToString());
}

bool CommandLineImpl::HasArguments() {
  std::lock_guard<std::mutex> lock(mutex_);
  return argv_.size() > args_begin_;
}

void CommandLineImpl::GetArguments(ArgumentList& arguments) {
  arguments.clear();
  for (const std::string& word : ArgumentsUtf8()) {
    arguments.emplace_back(word);
  }
}

void CommandLineImpl::AppendArgument(const CefString& argument) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  argv_.push_back(argument.ToString());
}

// The wrapper's words go in front of the program. Wrapping "prog --a x" with "gdb --args" gives
// "gdb --args prog --a x" and moves args_begin_ from 2 to 4, so "x" stays the only argument.
// GetProgram then returns "gdb", and switches_ is unchanged.
void CommandLineImpl::PrependWrapper(const CefString& wrapper) {
  const std::vector<std::string> words =
      SplitCommandLineString(wrapper.ToString());
  if (words.empty()) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Writable()) {
    return;
  }
  argv_.insert(argv_.begin(), words.begin(), words.end());
  args_begin_ += words.size();
}

// Rebuilds all state from scratch. The first word is always the program, even if it looks like a
// switch.
void CommandLineImpl::InitFromWords(const std::vector<std::string>& words) {
  argv_.assign(1, words.empty() ? std::string() : words[0]);
  args_begin_ = 1;
  switches_.clear();
  bool parse_switches = true;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Once a bare "--" is seen, every later word, that "--" included, is an argument: "prog -a --
    // -b" gives switch a and the arguments "--" and "-b".
    parse_switches &= word != "--";
    std::string switch_string;
    std::string switch_value;
    if (parse_switches && IsSwitch(word, &switch_string, &switch_value)) {
      AppendSwitchLocked(switch_string, switch_value);
    } else {
      argv_.push_back(word);
    }
  }
}

// The map key drops the prefix. argv_ gets a word rebuilt with "--" when the name had no prefix,
// and with "=value" only for a non-empty value, so "--x=" is stored as "--x".
void CommandLineImpl::AppendSwitchLocked(const std::string& switch_string,
                                         const std::string& value) {
  const size_t prefix_length = SwitchPrefixLength(switch_string);
  switches_[switch_string.substr(prefix_length)] = value;
  std::string word = prefix_length == 0 ? "--" + switch_string : switch_string;
  if (!value.empty()) {
    word += "=" + value;
  }
  // Inserting at args_begin_ and then advancing it keeps switches before arguments: appending
  // foo=1 to "prog --a x" gives "prog --a --foo=1 x". A repeated name replaces the map value but
  // leaves both words in argv_.
  argv_.insert(argv_.begin() + static_cast<std::ptrdiff_t>(args_begin_), word);
  ++args_begin_;
}

// Every mutator calls this with mutex_ held.
bool CommandLineImpl::Writable() const {
  if (read_only_) {
    LOG(WARNING) << "A read-only command line cannot be changed";
  }
  return !read_only_;
}

std::vector<std::string> SplitCommandLineString(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      in_word = true;
      continue;
    }
    if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) {
        words.push_back(word);
        word.clear();
        in_word = false;
      }
      continue;
    }
    word += c;
    in_word = true;
  }
  if (in_word) {
    words.push_back(word);
  }
  return words;
}

// Returns null until InitGlobalCommandLine has run.
CefRefPtr<CommandLineImpl> GlobalCommandLine() {
  std::lock_guard<std::mutex> lock(GlobalMutex());
  return GlobalSlot();
}

// Only the first call uses argc and argv; later calls return the existing line unchanged. The line
// is already read-only when it is stored in the slot.
CefRefPtr<CommandLineImpl> InitGlobalCommandLine(int argc,
                                                 const char* const* argv) {
  std::lock_guard<std::mutex> lock(GlobalMutex());
  CefRefPtr<CommandLineImpl>& slot = GlobalSlot();
  if (!slot) {
    CefRefPtr<CommandLineImpl> command_line = new CommandLineImpl();
    command_line->InitFromArgv(argc, argv);
    command_line->SetReadOnly(true);
    slot = command_line;
  }
  return slot;
}

}  // namespace runtime::core

// A new line is writable and holds only an empty program word.
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new runtime::core::CommandLineImpl();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  return runtime::core::GlobalCommandLine();
}
