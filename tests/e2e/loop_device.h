// Loop devices for the tests that follow a file's bytes through disks.
#pragma once

#include <sys/types.h>

#include <string>

// The device number that /sys gives a block device by its name there (loop0p1, say).
dev_t DeviceOf(const std::string& sysfsName);

// A block device node of this number at path.
bool MakeNode(const std::string& path, dev_t device);

// A free loop device over the file or device at backing, from offset on and
// at most sizeLimit bytes of it (0: to its end), detached when it goes.
class Loop {
 public:
  explicit Loop(const std::string& backing, long long offset = 0, long long sizeLimit = 0);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  bool attached() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }  // loop0, say
  dev_t device() const { return DeviceOf(name_); }

 private:
  int fd_ = -1;
  std::string name_;
};

// A 3 MiB image on a loop device, with two partitions of a mebibyte each,
// at 1 and at 2 MiB, added without a partition table.
class LoopDisk {
 public:
  static constexpr long long Mebibyte = 1 << 20;

  explicit LoopDisk(const std::string& image);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  bool attached() const { return attached_; }
  dev_t disk() const { return loop_.device(); }
  dev_t partition(int number) const {
    return DeviceOf(loop_.name() + "p" + std::to_string(number));
  }

 private:
  bool Partition(int operation, int number) const;

  Loop loop_;
  bool attached_ = false;
};
