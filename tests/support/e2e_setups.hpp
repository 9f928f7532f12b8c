#pragma once

// Every setup a row of the end-to-end table can ask for, each one record (e2e_harness.hpp).

#include "support/e2e_harness.hpp"

namespace bitloom::test::e2e {

// A folder with nothing but the input, or with the listing and scratch file of an earlier run.
extern const Setup kFreshFolder;
extern const Setup kPriorOutputs;
// The argument names a directory; a folder "sub" beside the input.
extern const Setup kInputIsFolder;
extern const Setup kWithSubfolder;
// sprite.txt or sprite.tmp is a link to a device that is always full, or to one that takes
// every byte and keeps none.
extern const Setup kListingIsFull;
extern const Setup kScratchIsFull;
extern const Setup kListingIsNull;
extern const Setup kListingIsFolder;
extern const Setup kScratchIsFolder;
// sprite.tmp is a symbolic link to the input; sprite.txt is a second name of the input.
extern const Setup kScratchLinksToInput;
extern const Setup kListingHardLinksInput;
// The input comes through a pipe on standard input, or standard input is the input file.
extern const Setup kInputOnStdinPipe;
extern const Setup kInputOnStdinFile;
// Run as a user other than root, who cannot write sprite.txt (mode 0444), or can write
// sprite.tmp but not read it (mode 0200).
extern const Setup kListingReadOnly;
extern const Setup kScratchWriteOnly;
// A fresh folder with room for one or two clusters of 2048 bytes: on DOS a FAT floppy image
// filled up until that many clusters are free, on Linux a limit of one cluster on the size of
// every file the program writes. DOS only: a FAT floppy image with no cluster free at all, with
// twenty files of the user's in its root beside the input.
extern const Setup kRoomForOneCluster;
extern const Setup kRoomForTwoClusters;
extern const Setup kNoRoom;
// A FIFO with no reader or writer in place of a file; the input a symbolic link to a FIFO or
// to a directory; sprite.txt or sprite.tmp a symbolic link to a FIFO.
extern const Setup kListingIsFifo;
extern const Setup kScratchIsFifo;
extern const Setup kInputLinksToFifo;
extern const Setup kInputLinksToFolder;
extern const Setup kListingLinksToFifo;
extern const Setup kScratchLinksToFifo;
// DOS only: sprite.txt has the read-only or the hidden attribute; the data disk is write-protected;
// DOS reports version 2.11; a program that leaves the upper half of ESP set runs first; the program
// gets about 12 or 32 KiB of memory.
extern const Setup kListingReadOnlyAttribute;
extern const Setup kListingHiddenAttribute;
extern const Setup kDiskWriteProtected;
extern const Setup kDosVersion211;
extern const Setup kEspLeftSet;
extern const Setup kMemory12KiB;
extern const Setup kMemory32KiB;
// DOSBox-X only: the processor is an 8086, a 286 or a 386.
extern const Setup kProcessor8086;
extern const Setup kProcessor286;
extern const Setup kProcessor386;
// Standard output redirected by the shell into sprite.txt (`>`, `>>`), into sprite.tmp, or
// into another file, out.txt, which is there before the run.
extern const Setup kConsoleIntoListing;
extern const Setup kConsoleAppendedToListing;
extern const Setup kConsoleIntoScratch;
extern const Setup kConsoleIntoOtherFile;
// sprite.tmp is a second name (a hard link) of sprite.txt; or sprite.txt is a symbolic link to
// a sprite.tmp that does not exist yet.
extern const Setup kScratchHardLinksListing;
extern const Setup kListingLinksToMissingScratch;
// The argument is a hard or a symbolic link, of its own name, to the input.
extern const Setup kArgumentHardLinksInput;
extern const Setup kArgumentLinksToInput;
// Windows: the folder is also drive P:, Q:, R:, S: or T:, a link of the wine prefix's own.
// wine makes the first the working folder's drive, so that P: and Q: serve rows whose argument
// reaches the folder through Z:, and R: to T: rows whose argument names the letter.
extern const Setup kFolderIsDriveP;
extern const Setup kFolderIsDriveQ;
extern const Setup kFolderIsDriveR;
extern const Setup kFolderIsDriveS;
extern const Setup kFolderIsDriveT;
// A limit of one cluster on the size of every file the program writes, with SIGXFSZ left as
// it is: a write past it would end the program unless it ignores the signal.
extern const Setup kFileSizeLimitWithSignal;
// DOS only: the program runs with just two file handles free.
extern const Setup kTwoFreeHandles;
// Beside the input, a sprite.txt that is a copy of it, with the input's directory stamp, a day
// later or two seconds later; or a near copy, one byte changed, with the input's stamp, also
// with one or two file handles free.
extern const Setup kListingCopyWithItsStamp;
extern const Setup kListingCopyADayLater;
extern const Setup kListingCopyTwoSecondsLater;
extern const Setup kListingDiffersAtByte0;
extern const Setup kListingDiffersAtByte5;
extern const Setup kListingDiffersAtByte128;
extern const Setup kListingDiffersAtByte140;
extern const Setup kListingDiffersAtByte140OneFreeHandle;
extern const Setup kListingDiffersAtByte140TwoFreeHandles;
// The bits a near copy flips in its one changed byte.
inline constexpr unsigned char kChangedBits = 0x5A;
// FreeDOS only: the data disk is write-protected while the listing is being written.
extern const Setup kDiskWriteProtectedDuringListing;
// Linux only: the program's second read of the input is interrupted (EINTR), under strace;
// its console is a pipe, with sprite.txt a link to the program's own standard output; a fresh
// folder whose sprite.tmp is a link to a file that is not there, with the console a pipe, so
// that only the bitmap's own check can tell; a fresh folder with a limit of
// half a cluster (1024 bytes) on every file the program writes.
extern const Setup kInputReadInterrupted;
// Linux only, under strace: the program's first read of the input, its header's, fails (EIO).
extern const Setup kInputHeaderReadFails;
// Linux only, under strace: every lock of sprite.txt fails, as where the file system keeps no
// locks (ENOLCK), knows none (EOPNOTSUPP) or not that kind (EINVAL), or as where another run
// holds it (EAGAIN).
extern const Setup kLocksNotKept;
extern const Setup kLocksNotSupported;
extern const Setup kLockCommandUnknown;
extern const Setup kListingLockedByAnother;
// Linux only: the program may hold no more than five descriptors open, in a fresh folder or
// beside the outputs of an earlier run.
extern const Setup kFiveDescriptorsInAFreshFolder;
extern const Setup kFiveDescriptorsWithPriorOutputs;
// Linux only: the program started with standard input, output and error closed.
extern const Setup kStandardDescriptorsClosed;
extern const Setup kListingLinksToConsolePipe;
extern const Setup kScratchLinksToMissingFile;
extern const Setup kRoomForHalfACluster;
// DOSBox only: DOS reports version 3.20, 3.30 or 3.31.
extern const Setup kDosVersion320;
extern const Setup kDosVersion330;
extern const Setup kDosVersion331;
// Windows: the input hard-linked into the subfolder "sub" as pic.bmp, and "sub" also drive U:
// or V:, so that wine shows the link, reached through Z:, on a volume of its own; sprite.tmp
// hard-linked there as out.txt, "sub" drive W:, and the console appended to out.txt by wine's
// cmd.
extern const Setup kInputLinkedOnDriveU;
extern const Setup kInputLinkedOnDriveV;
extern const Setup kConsoleAppendedToScratchOnDriveW;
// sprite.tmp is a symbolic link to a sprite.txt that does not exist yet.
extern const Setup kScratchLinksToMissingListing;
// Windows: sprite.txt or sprite.tmp with the hidden or the system attribute that wine keeps for
// a host file; sprite.txt of mode 0444, which wine shows as read-only, run as whoever runs the
// tests (wine run as root would write it).
extern const Setup kListingHiddenOnTheHost;
extern const Setup kListingSystemOnTheHost;
extern const Setup kScratchHiddenOnTheHost;
extern const Setup kScratchSystemOnTheHost;
extern const Setup kListingModeReadOnly;
// The console is /dev/null, and sprite.txt a symbolic link to it.
extern const Setup kConsoleIsNullAndListingLinksToIt;
// The bitmap and the listing and scratch file of an earlier run all dated 2040-01-01, past
// the last second a 32-bit time_t holds.
extern const Setup kFilesDatedAfter2038;
// The scratch file of an earlier run left 3 GiB long (sparse), past a 32-bit file offset.
extern const Setup kScratchLeftOver2GiB;
// A bitmap large/past-2-gib.bmp of 3 GiB, sparse, with no signature; beside it nothing else.
extern const Setup kBitmapPast2GiB;
// The folder moved onto a fresh exFAT file system, mounted with exfat-fuse from a loop device
// in a mount namespace of the run's own (tests/support/run-on-exfat.sh), where each spelling of
// a name gets an inode number of its own; there after a first run that converted; and also
// drive K: or L: under wine.
extern const Setup kFolderOnExfat;
extern const Setup kSecondRunOnExfat;
extern const Setup kFolderOnExfatIsDriveK;
extern const Setup kFolderOnExfatIsDriveL;
// The folder also seen as ../m through sshfs, from an sshd of the run's own on 127.0.0.1, in a
// mount namespace of the run's own (tests/support/run-through-sshfs.sh): whole-second times and
// inode numbers of its own. The console goes into sprite.txt through ../m; or under wine ../m is
// drive M: or N:.
extern const Setup kFolderAlsoThroughSshfs;
extern const Setup kConsoleIntoListingThroughSshfs;
extern const Setup kSshfsMountIsDriveM;
extern const Setup kSshfsMountIsDriveN;

// DOS only: sprite.txt has the system attribute, or the hidden one in a folder without
// sprite.tmp; sprite.tmp the read-only, hidden or system one.
extern const Setup kListingSystemAttribute;
extern const Setup kHiddenListingAlone;
extern const Setup kScratchReadOnlyAttribute;
extern const Setup kScratchHiddenAttribute;
extern const Setup kScratchSystemAttribute;
// DOS only: a fresh FAT image with one cluster free and twenty files of the user's in its root;
// the outputs of an earlier run on a FAT image with no cluster free.
extern const Setup kUserFilesWithRoomForOneCluster;
extern const Setup kPriorOutputsWithNoRoom;
// DOS only: in a fresh folder, a run on notes.txt, which is no bitmap, has just left sprite.txt
// empty, and this run's console goes into a new file, logb.txt.
extern const Setup kAfterAFailedRunConsoleIntoNewFile;
// FreeDOS only: DOS reports version 4.00, and the console goes into sprite.txt, or into out.txt
// beside a sprite.txt as long as the console is once the banner is written.
extern const Setup kDos4ConsoleIntoListing;
extern const Setup kDos4ConsoleBesideListingOfItsLength;

// DOS only: a fresh FAT floppy image of 360, 720 or 1440 KiB, with a hundred notes of the
// user's in its root, filled until as many clusters are free as a rule of whole clusters
// counts for a sprite of 1024 bytes (a scratch copy of 1 or 2 clusters and a listing of
// one), or one more.
extern const Setup kExactRoomOn360KFloppy;
extern const Setup kSpareClusterOn360KFloppy;
extern const Setup kExactRoomOn720KFloppy;
extern const Setup kSpareClusterOn720KFloppy;
extern const Setup kExactRoomOn1440KFloppy;
extern const Setup kSpareClusterOn1440KFloppy;
// FreeDOS only: on a FAT32 hard disk, a root directory filled to its last entry once sprite.txt
// is made, so that sprite.tmp's entry takes a cluster more, with the 2 clusters free that an
// 8 x 8 sprite's scratch copy and listing take, and with 3.
extern const Setup kNoRoomForTheRootToGrowOnFat32;
extern const Setup kRoomForTheRootToGrowOnFat32;
// DOSBox only: the same on a FAT16 hard disk with clusters of 2 KiB or of 32 KiB, for a sprite
// that fills its last cluster (2048 or 32768 bytes): 2 clusters free, and 3.
extern const Setup kExactRoomOnFat16Of2KiBClusters;
extern const Setup kSpareClusterOnFat16Of2KiBClusters;
extern const Setup kExactRoomOnFat16Of32KiBClusters;
extern const Setup kSpareClusterOnFat16Of32KiBClusters;
// DOSBox only: the folder on a host disk of 16 KiB with 8 KiB taken by a filler, or mounted
// with `-freesize 4096`, 8192 or 16384.
extern const Setup kHostDiskFills;
extern const Setup kFreeSize4096;
extern const Setup kFreeSize8192;
extern const Setup kFreeSize16384;
// DOSBox only: the folder on a host disk of 16 KiB.
extern const Setup kHostDiskOf16KiB;
// DOSBox only, in a fresh folder that is drive C: and E:: the console redirected into
// E:SPRITE.TXT (`>`, `>>`) or E:\SPRITE.TMP, which the shell creates.
extern const Setup kConsoleIntoListingThroughE;
extern const Setup kConsoleAppendedToListingThroughE;
extern const Setup kConsoleIntoScratchThroughE;
// The console appended to log.txt, which with the banner is as long as sprite.txt, a listing
// of 72 lines from an earlier run.
extern const Setup kConsoleAppendedToALogAsLongAsTheListing;
// DOSBox-X only: long file names (lfn=true, ver=7.1), and the program run once before on the
// bitmap my_long_ship.bmp, which leaves sprite.txt and sprite.tmp.
extern const Setup kLongNamesAfterAFirstRun;

} // namespace bitloom::test::e2e
