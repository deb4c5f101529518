/*
 * Ties a backing file or device to a free loop device through ioctls, and can lay two partitions
 * over it. A failed attachment throws nothing: it leaves no descriptor, and attached() then says
 * false. Teardown runs in reverse: the body of LoopDisk's destructor removes the partitions while
 * its Loop member is still attached, and only then does the member detach the device.
 */
#include "loop_device.h"

#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

// Text such as 7:3 gives major 7 and minor 3; if the file cannot be read, both stay 0.
dev_t DeviceOf(const std::string& sysfsName) {
  unsigned int major = 0;
  unsigned int minor = 0;
  char colon = 0;
  std::ifstream("/sys/class/block/" + sysfsName + "/dev") >> major >> colon >> minor;
  return makedev(major, minor);
}

bool MakeNode(const std::string& path, dev_t device) {
  return mknod(path.c_str(), S_IFBLK | 0600, device) == 0;
}

Loop::Loop(const std::string& backing, long long offset, long long sizeLimit) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  const int file = open(backing.c_str(), O_RDWR | O_CLOEXEC);
  // Asking for a free number does not reserve it, so a lost race starts over with a new number,
  // ten times at most.
  for (int attempt = 0; control >= 0 && file >= 0 && attempt < 10 && fd_ < 0; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    name_ = "loop" + std::to_string(number);
    if (number < 0)
      continue;
    fd_ = open(("/dev/" + name_).c_str(), O_RDWR | O_CLOEXEC);
    // A device that no udev has made a node for is reached through one of the test's own.
    const std::string node = "/tmp/textconv-" + name_;
    if (fd_ < 0 && errno == ENOENT &&
        (mknod(node.c_str(), S_IFBLK | 0600, DeviceOf(name_)) == 0 || errno == EEXIST)) {
      fd_ = open(node.c_str(), O_RDWR | O_CLOEXEC);
      unlink(node.c_str());
    }
    if (fd_ >= 0 && ioctl(fd_, LOOP_SET_FD, file) != 0) {  // taken by another meanwhile
      close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ >= 0 && (offset != 0 || sizeLimit != 0)) {
    loop_info64 info{};
    info.lo_offset = static_cast<__u64>(offset);
    info.lo_sizelimit = static_cast<__u64>(sizeLimit);
    if (ioctl(fd_, LOOP_SET_STATUS64, &info) != 0) {
      ioctl(fd_, LOOP_CLR_FD, 0);
      close(fd_);
      fd_ = -1;
    }
  }
  if (file >= 0)
    close(file);
  if (control >= 0)
    close(control);
}

Loop::~Loop() {
  if (fd_ < 0)
    return;
  ioctl(fd_, LOOP_CLR_FD, 0);
  close(fd_);
}

LoopDisk::LoopDisk(const std::string& image) : loop_(image) {
  attached_ =
      loop_.attached() && Partition(BLKPG_ADD_PARTITION, 1) && Partition(BLKPG_ADD_PARTITION, 2);
}

LoopDisk::~LoopDisk() {
  // Asks the loop, not attached_: partition 1 must go even when adding partition 2 failed.
  if (!loop_.attached())
    return;
  Partition(BLKPG_DEL_PARTITION, 1);
  Partition(BLKPG_DEL_PARTITION, 2);
}

bool LoopDisk::Partition(int operation, int number) const {
  blkpg_partition part{};
  // In bytes: number 2 starts at 2 MiB and ends at 3 MiB.
  part.start = number * Mebibyte;
  part.length = Mebibyte;
  part.pno = number;
  blkpg_ioctl_arg argument{};
  argument.op = operation;
  argument.datalen = sizeof part;
  argument.data = &part;
  return ioctl(loop_.fd(), BLKPG, &argument) == 0;
}
