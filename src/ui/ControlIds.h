#pragma once
// The numbers by which every control of the main window and every menu command is known.
// Each control's objectName is its number in decimal ("1001"), and each menu action's
// objectName is its command number ("32779") with the same number as its data(), so tests and
// accessibility tools find them with findChild<...>(QString::number(id)).

namespace zozevor::ids {

// Controls of the main window.
inline constexpr int kPatternEdit = 1000;
inline constexpr int kSearchButton = 1001;
inline constexpr int kResultList = 1002;
inline constexpr int kServerList = 1003;
inline constexpr int kChosenServerOnly = 1004;
inline constexpr int kOpenListButton = 1005;
inline constexpr int kSaveListButton = 1006;
inline constexpr int kAddServerButton = 1007;
inline constexpr int kOpenFolderButton = 1008;
inline constexpr int kSaveFileButton = 1009;
inline constexpr int kNewListButton = 1010;
inline constexpr int kRemoveServerButton = 1011;
inline constexpr int kServersHeading = 1012;
inline constexpr int kMessagesPane = 1013;
inline constexpr int kMessagesHeading = 1014;
inline constexpr int kProgressLine = 1015;

// Menu commands.
inline constexpr int kCmdOpenList = 32771;
inline constexpr int kCmdSaveList = 32772;
inline constexpr int kCmdNewList = 32773;
inline constexpr int kCmdAddServer = 32774;
inline constexpr int kCmdRemoveServer = 32775;
inline constexpr int kCmdAbout = 32776;
inline constexpr int kCmdOpenFolder = 32777;
inline constexpr int kCmdSaveFile = 32778;
inline constexpr int kCmdExit = 32779;
inline constexpr int kCmdPassiveMode = 32780;
inline constexpr int kCmdSearchLastListings = 32781;
inline constexpr int kCmdExportResults = 32782;

// Dialog buttons.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// Edits of the add-server dialog.
inline constexpr int kAddHostEdit = 1008;
inline constexpr int kAddUserEdit = 1006;
inline constexpr int kAddPasswordEdit = 1007;
inline constexpr int kAddPortEdit = 1009;
inline constexpr int kAddEncryptionChoice = 1010;

} // namespace zozevor::ids
