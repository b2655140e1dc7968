// The credential of a mount message, as the BitLocker engine takes it. A
// password or recovery password stands as it came. A startup key comes as a
// path of the server's user: the app runs as root, so the file is read by a
// child dropped to that user (a plain file, without waiting, at most a key
// file's size) and only its bytes reach the engine. Root's own files are no
// unlock oracle for the user.
//
// Call it while the process has one thread (UserRights::runDropped).
#pragma once

#include "FuncLayer/LibBitLocker/Unlock.h"
#include "Platform/UserRights.h"
#include "mac_ntfs/app/NfsProtocol.h"

// An empty secret when the message carries none or `user` cannot read the
// key file; `unanswered`: the user's reader was ended for not answering in
// time (UserRights::kAnswerTime).
bitlocker::Credential credentialOf(const nfsproto::bitlocker_pwd_info& info, const vc::UserRights::User& user,
                                   bool* unanswered);
