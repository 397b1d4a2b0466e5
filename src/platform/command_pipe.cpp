#include "platform/command_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace qb {
namespace {

// How long a command may keep the program waiting without reading, or after its input closed.
constexpr int kPatienceMs = 30000;

}  // namespace

bool CommandPipe::Start(const std::string& command, const std::string& log_path) {
  Finish();
  error_ = 0;
  // Never through a link planted in the log's place: the command is not started then.
  const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (log < 0 && errno == ELOOP) {
    error_ = ELOOP;
    return false;
  }
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = errno;
    if (log >= 0) ::close(log);
    return false;
  }
  const int out = log >= 0 ? log : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
  }
  // The program ignores SIGPIPE; the command gets the usual behaviour back.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Its own process group: a Ctrl+C meant for the program does not reach it half-way.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv),
                               environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[0]);
  if (out >= 0) ::close(out);
  if (rc != 0) {
    ::close(pipe_fds[1]);
    error_ = rc;
    return false;
  }
  pid_ = pid;
  fd_ = pipe_fds[1];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool CommandPipe::Write(std::string_view bytes) {
  if (fd_ < 0 || error_ != 0) return false;
  // A command that ended gives EPIPE here and must not end the program: SIGPIPE is held back
  // for the write and a SIGPIPE it raised is taken away, whatever the program's handler is.
  sigset_t pipe_only, old_mask;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const bool ok = WriteAll(bytes);
  if (!ok && error_ == EPIPE && !was_pending) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return ok;
}

bool CommandPipe::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // The command is busy: wait for room, but not for ever.
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kPatienceMs);
        if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
        error_ = ready == 0 ? ETIMEDOUT : errno;
        return false;
      }
      error_ = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool CommandPipe::Finish() {
  if (pid_ <= 0) return false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  int status = 0;
  pid_t r = 0;
  for (int waited = 0; r == 0; waited += 20) {
    r = ::waitpid(pid_, &status, WNOHANG);
    if (r < 0 && errno == EINTR) r = 0;
    if (r != 0) break;
    if (waited >= kPatienceMs) {
      // A command that never ends is stopped; the run counts it as failed.
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      return false;
    }
    ::usleep(20000);
  }
  pid_ = -1;
  return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && error_ == 0;
}

}  // namespace qb
