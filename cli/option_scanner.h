// The velmopdf commands' walk through their arguments: options (a word that
// begins with '-'), some taking the next argument as their value, and
// operands. The first '--' ends the options: what follows is an operand even
// when it begins with '-'. Each command keeps its own options and messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

class OptionScanner {
public:
    explicit OptionScanner(const std::vector<std::string>& args) : args_(args) {}

    // Steps to the next argument, passing over the first '--'; false after the last.
    bool next() {
        while (next_ < args_.size()) {
            at_ = next_++;
            if (ended_ || args_[at_] != "--") return true;
            ended_ = true;
        }
        return false;
    }

    const std::string& arg() const { return args_[at_]; }
    // The argument stands before '--', begins with '-' and is more than "-".
    bool isOption() const { return !ended_ && arg().size() > 1 && arg()[0] == '-'; }
    // The argument follows '--'.
    bool afterOptions() const { return ended_; }

    // The current option's value: the next argument, whatever it holds;
    // nothing when the option is the last argument.
    std::optional<std::string> value() {
        if (next_ >= args_.size()) return std::nullopt;
        return args_[next_++];
    }

private:
    const std::vector<std::string>& args_;
    std::size_t at_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace cli
