#ifndef CEF_RUNTIME_ENGINE_SINGLE_INSTANCE_H_
#define CEF_RUNTIME_ENGINE_SINGLE_INSTANCE_H_

#include <string>
#include <vector>

namespace runtime::engine {

// One running instance per cache folder. The first instance holds a lock file
// in the folder and listens on a local socket named after the folder; a
// second one finds the lock taken, hands its command line and working folder
// to the first and gives up.
class SingleInstance {
 public:
  enum class Outcome {
    kFirst,     // we hold the lock; listen_fd() is to be watched
    kNotified,  // another instance runs and has been told about us
    kFailed,    // another instance runs but could not be reached, or error
  };

  struct Relaunch {
    std::vector<std::string> argv;
    std::string current_directory;
  };

  SingleInstance();
  ~SingleInstance();

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome Acquire(const std::string& folder,
                  const std::vector<std::string>& argv,
                  const std::string& current_directory);

  int listen_fd() const { return listen_fd_; }

  // Accepts one waiting connection and reads its message. False when there
  // was none or it was not a valid message.
  bool AcceptRelaunch(Relaunch* relaunch);

 private:
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_SINGLE_INSTANCE_H_
