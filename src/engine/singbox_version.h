#pragma once

#include <QString>

#include <optional>

// The installed engine's version, as its "version" command prints it.
struct SingboxVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // The first "version" followed by white space and three dot-separated numbers anywhere in the text.
    static std::optional<SingboxVersion> parse(const QString& text);
};
