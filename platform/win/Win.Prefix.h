#pragma once
// Creation of a machine prefix, and the machine's temporary folder.
//
// A fresh prefix holds drive C: with the folders a Windows machine has (`windows\system32`,
// `Program Files`, `Program Files (x86)`, `users\<user>\Temp`) and an empty registry
// (system.reg with its header only). <user> is $USER, or the account name of the process's user
// when $USER is unset or empty.

#include <string>

namespace win {

// Creates the current prefix (PrefixFolder()) or completes it: missing folders and a missing
// system.reg are created, and nothing that exists is changed. Folders already present in another
// case are used as they are. Raises EOSError naming the folder or file and the reason.
void CreatePrefix();

// The Windows path of the machine's temporary folder, C:\users\<user>\Temp\, with the trailing
// backslash that GetTempPath gives. The folder (with its parents) is created when missing.
std::string GetTempPath();

}  // namespace win
