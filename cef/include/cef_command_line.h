// The command line: program, switches and arguments.

#ifndef CEF_INCLUDE_CEF_COMMAND_LINE_H_
#define CEF_INCLUDE_CEF_COMMAND_LINE_H_

#include <map>
#include <vector>

#include "include/cef_base.h"

// Switches are "--name", "--name=value", "-name" or "-name=value"; a bare
// "--" ends the switches, everything after it is an argument. Switch names
// are kept without their dashes.
class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefString> ArgumentList;
  typedef std::map<CefString, CefString> SwitchMap;

  // A new, empty command line.
  static CefRefPtr<CefCommandLine> CreateCommandLine();

  // The process's own command line (read-only). Null before the runtime has
  // seen the process arguments.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual CefRefPtr<CefCommandLine> Copy() = 0;

  // Fills from argc/argv; argv[0] is the program.
  virtual void InitFromArgv(int argc, const char* const* argv) = 0;

  // Fills from one string (the program first).
  virtual void InitFromString(const CefString& command_line) = 0;

  // Removes every switch and argument; keeps the program.
  virtual void Reset() = 0;

  // The original command line, program first.
  virtual void GetArgv(std::vector<CefString>& argv) = 0;

  // The command line as one string.
  virtual CefString GetCommandLineString() = 0;

  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;

  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;

  // The value of a switch; empty when it has none or is absent.
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void GetSwitches(SwitchMap& switches) = 0;
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name,
                                     const CefString& value) = 0;

  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;

  // Puts |wrapper| (split at spaces) before the program.
  virtual void PrependWrapper(const CefString& wrapper) = 0;
};

#endif  // CEF_INCLUDE_CEF_COMMAND_LINE_H_
