// The POSIX platform itself, in this process: what it keeps of the files it
// has open, and what it gives back of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ask_processor.h"
#include "kernels.h"
#include "ioerrors.h"
#include "platform.h"

namespace {

bool LocksUnavailable = false;

}  // namespace

// Stands in for the C library's flock, so that a test can take the locks
// away as a file system without them would.
extern "C" int flock(int fd, int operation) {
  if (LocksUnavailable) {
    errno = ENOLCK;
    return -1;
  }
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace {

namespace fs = std::filesystem;

class PosixPlatform : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "textconv-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::ofstream(Path("in.txt")) << "text";
  }
  void TearDown() override {
    LocksUnavailable = false;
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }

  std::uint16_t OpenRead(const std::string& name) {
    platform::Handle handle = platform::NoHandle;
    const std::uint16_t error = platform::OpenRead(Path(name), handle);
    Keep(handle);
    return error;
  }
  std::uint16_t CreateWrite(const std::string& name) {
    platform::Handle handle = platform::NoHandle;
    const std::uint16_t error = platform::CreateWrite(Path(name), handle);
    Keep(handle);
    return error;
  }
  void CloseAll() {
    for (const platform::Handle handle : handles) EXPECT_EQ(platform::Close(handle), 0);
    handles.clear();
  }

  std::string dir;
  std::vector<platform::Handle> handles;

 private:
  void Keep(platform::Handle handle) {
    if (handle != platform::NoHandle)
      handles.push_back(handle);
  }
};

// Room for twelve more descriptors: a refusal that kept its descriptor would
// make the thirteenth a "Too many open files".
class DescriptorLimit {
 public:
  DescriptorLimit() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowestFree);
    const auto limit = static_cast<rlim_t>(lowestFree + 12);
    const rlimit reduced{limit, saved_.rlim_max};
    setrlimit(RLIMIT_NOFILE, &reduced);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(PosixPlatform, RefusedOpensKeepNoDescriptor) {
  fs::create_directory(Path("sub"));
  ASSERT_EQ(OpenRead("in.txt"), 0);
  const DescriptorLimit limit;
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(OpenRead("sub"), ioerr::AccessDenied) << "refusal " << i << " of a directory";
    EXPECT_EQ(CreateWrite("in.txt"), ioerr::AccessDenied) << "refusal " << i << " of the input";
  }
  CloseAll();
}

TEST_F(PosixPlatform, FileClosedIsFreeAgain) {
  ASSERT_EQ(CreateWrite("out.txt"), 0);
  CloseAll();
  EXPECT_EQ(CreateWrite("out.txt"), 0) << "created again";
  CloseAll();
  EXPECT_EQ(OpenRead("out.txt"), 0) << "read after it was written";
  CloseAll();
  EXPECT_EQ(CreateWrite("out.txt"), 0) << "created again after it was read";
  CloseAll();
}

struct SharingCase {
  std::string name;
  bool locksUnavailable;
};

void PrintTo(const SharingCase& c, std::ostream* os) { *os << c.name; }

class Sharing : public PosixPlatform, public testing::WithParamInterface<SharingCase> {
 protected:
  void SetUp() override {
    PosixPlatform::SetUp();
    LocksUnavailable = GetParam().locksUnavailable;
  }
};

// Whether or not the file system has locks, the run keeps to the rule that
// others may only read what it has open.
TEST_P(Sharing, OnlyReadersShareAFile) {
  ASSERT_EQ(CreateWrite("out.txt"), 0);
  EXPECT_EQ(OpenRead("out.txt"), ioerr::AccessDenied) << "read while this run writes it";
  EXPECT_EQ(CreateWrite("out.txt"), ioerr::AccessDenied) << "written twice at once";
  ASSERT_EQ(OpenRead("in.txt"), 0);
  EXPECT_EQ(OpenRead("in.txt"), 0) << "read twice at once";
  EXPECT_EQ(CreateWrite("in.txt"), ioerr::AccessDenied) << "written while this run reads it";
  CloseAll();
}

INSTANTIATE_TEST_SUITE_P(Locks, Sharing,
                         testing::Values(SharingCase{"Held", false},
                                         SharingCase{"Unavailable", true}),
                         [](const auto& param) { return param.param.name; });

struct ErrnoCase {
  int error;
  std::uint16_t number;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << c.error; }

class ErrnoNumber : public testing::TestWithParam<ErrnoCase> {};

// By kind onto the numbers the Windows build reports for the same failure.
TEST_P(ErrnoNumber, IsTheWindowsBuildsForTheSameKind) {
  EXPECT_EQ(platform::ErrorNumberOf(static_cast<std::uint32_t>(GetParam().error)),
            GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrnoNumber,
    testing::Values(ErrnoCase{ENOENT, 2}, ErrnoCase{ENOTDIR, 3}, ErrnoCase{ENAMETOOLONG, 3},
                    ErrnoCase{ELOOP, 3}, ErrnoCase{EMFILE, 4}, ErrnoCase{ENFILE, 4},
                    ErrnoCase{EACCES, 5}, ErrnoCase{EPERM, 5}, ErrnoCase{EISDIR, 5},
                    ErrnoCase{EBUSY, 5}, ErrnoCase{ETXTBSY, 5}, ErrnoCase{EEXIST, 5},
                    ErrnoCase{EBADF, 6}, ErrnoCase{ESTALE, 6}, ErrnoCase{ENOSPC, 101},
                    ErrnoCase{EDQUOT, 101}, ErrnoCase{EFBIG, 101}, ErrnoCase{ENOMEM, 203},
                    ErrnoCase{ENODEV, 15}, ErrnoCase{EROFS, 150}, ErrnoCase{ENXIO, 152},
                    ErrnoCase{EAGAIN, 152}, ErrnoCase{EIO, 162}, ErrnoCase{EOPNOTSUPP, 50},
                    ErrnoCase{EINVAL, 87}, ErrnoCase{EFAULT, 487}, ErrnoCase{EOVERFLOW, 534},
                    ErrnoCase{EPROTO, 162}),
    [](const auto& param) { return std::to_string(param.param.error); });

// The choice of kernels rests on the C library's copy of the processor's
// answers: in the bits it reads, they are what the processor answers now.
TEST(ProcessorIdentification, KeepsWhatTheProcessorAnswers) {
  const platform::Cpuid kept = platform::ProcessorIdentification();
  const platform::Cpuid asked = AskProcessor();
  constexpr std::uint32_t Leaf1Ecx =
      kernel::Ssse3Bit | kernel::PopcntBit | kernel::OsxsaveBit | kernel::AvxBit;
  EXPECT_EQ(kept.leaf1Ecx & Leaf1Ecx, asked.leaf1Ecx & Leaf1Ecx);
  EXPECT_EQ(kept.leaf1Edx & kernel::Sse2Bit, asked.leaf1Edx & kernel::Sse2Bit);
  constexpr std::uint32_t Leaf7Ebx = kernel::Avx2Bit | kernel::Avx512Bits;
  EXPECT_EQ(kept.leaf7Ebx & Leaf7Ebx, asked.leaf7Ebx & Leaf7Ebx);
  EXPECT_EQ(kept.leaf7Ecx & kernel::Vbmi2Bit, asked.leaf7Ecx & kernel::Vbmi2Bit);
}

}  // namespace
