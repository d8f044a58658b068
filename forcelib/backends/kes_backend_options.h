#pragma once
// The one set of rules a device name is read by, whatever its backend:
//
//   NAME[:PATH][,OPTION]...
//
// Only a backend that takes a path (evdev) takes the colon, and then the
// path after it may not be empty: the name without the colon is how to ask
// for the backend's default device. Each OPTION is a word from the
// backend's table, either alone (a flag) or as WORD=N with N a whole number
// in the word's range, written in digits only: no sign, point or space.
// An empty option (",," or a comma at the end) is refused, and so is an
// option given twice.
//
// Every refusal has one shape: the backend, what was refused (the path or
// the option, with its value), why, and what is allowed:
//   evdev: option "rate", value "1.5": not a whole number; allowed: a whole
//   number from 1 to 1000 (force updates a second)

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct KesOptionRule {
    const char* pszName;  // "invert-x", "rate"
    // A whole number from nMin to nMax follows "=" ; else the option is a
    // flag and takes no value.
    bool bNumber = false;
    long nMin = 0;
    long nMax = 0;
    const char* pszUnit = "";  // what the number counts, for the messages
};

// What a backend accepts after its name.
struct KesBackendRules {
    const char* pszBackend;  // "evdev"
    bool bTakesPath = false;
    std::span<const KesOptionRule> options;
};

struct KesOptionSetting {
    const KesOptionRule* pRule = nullptr;
    long nValue = 0;  // the number, for a rule that takes one
};

struct KesParsedArgument {
    std::string strPath;  // empty when none was given
    std::vector<KesOptionSetting> settings;

    // The setting of the named option, or null when it was not given.
    const KesOptionSetting* Find(std::string_view name) const;
};

// Reads what follows the backend's name: strArgument is the text after the
// colon (bColon) or, without one, from the first comma on (",OPTION...") or
// empty. False with the refusal in *pError; *pOut is then left as it was.
bool KesParseBackendArgument(const KesBackendRules& rules, std::string_view strArgument,
                             bool bColon, KesParsedArgument* pOut, std::string* pError);

// What the backend takes, as messages and help show it:
// "invert-x, invert-y, rate=N (force updates a second, 1 to 1000)", or
// "no options".
std::string KesAllowedOptions(const KesBackendRules& rules);
