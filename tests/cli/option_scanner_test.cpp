// The argument walk the velmopdf commands share: what is an option, what is
// an operand, which argument an option takes as its value, and where '--'
// ends the options.
#include "cli/option_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Walks `args` the way a command does, taking a value after each option
// named in `withValue`: "o:X" an option, "o:X=V" one with its value, "o:X=" one
// that found none, "a:X" an operand before '--', "e:X" one after it.
std::string walk(const Args& args, const Args& withValue = {"-o"}) {
    cli::OptionScanner scan(args);
    std::string out;
    while (scan.next()) {
        if (!out.empty()) out += ' ';
        if (!scan.isOption()) {
            out += (scan.afterOptions() ? "e:" : "a:") + scan.arg();
            continue;
        }
        out += "o:" + scan.arg();
        for (const std::string& name : withValue) {
            if (scan.arg() != name) continue;
            const auto value = scan.value();
            out += "=" + value.value_or("");
        }
    }
    return out;
}

TEST(OptionScanner, TellsOptionsValuesAndOperandsApart) {
    const struct {
        Args args;
        std::string walked;
    } cases[] = {
        {{}, ""},
        {{"a.emf", "-v", "b.emf"}, "a:a.emf o:-v a:b.emf"},
        // "-" and "" are operands (standard input, an empty name), not options.
        {{"-", ""}, "a:- a:"},
        {{"-o", "out.pdf", "in.emf"}, "o:-o=out.pdf a:in.emf"},
        // A value is the next argument whatever it holds, '--' and options included.
        {{"-o", "--"}, "o:-o=--"},
        {{"-o", "-v", "x"}, "o:-o=-v a:x"},
        {{"in.emf", "-o"}, "a:in.emf o:-o="},
        // The first '--' ends the options and is not itself an argument.
        {{"--", "-v", "--", "-o"}, "e:-v e:-- e:-o"},
        {{"-v", "--"}, "o:-v"},
        {{"a", "--", "b"}, "a:a e:b"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(walk(c.args), c.walked) << shown;
    }
}

}  // namespace
