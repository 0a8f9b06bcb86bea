// Checks a multithreaded trace against each thread's own sequence of lines, whatever the
// interleaving: every line must be the next expected line of some thread, and every thread
// must have written all of its lines, in order.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace demo_test {

// One expected line: a regular expression, and what its first group holds, if anything.
struct step {
    std::string pattern;
    char group = 0; // 'i': the writing thread's identifier, 'x': the address of its local x
};

struct writer {
    std::string name;
    std::vector<step> steps;
};

struct interleave_check {
    std::vector<writer> writers;
    // With glibc a thread's identifier is the address of its descriptor, which lies at the
    // top of its stack, just above the locals of its start function: so a worker's x lies
    // below its own identifier and within a few kilobytes of it, and nowhere near another's.
    // This holds only while locals live on the real stacks (see locals_on_real_stacks in
    // spawn_test.cpp for AddressSanitizer).
    bool x_below_own_id = false;

    // True when the lines can be split among the writers so that each writer wrote exactly its
    // steps, in order; identifier lines of one writer carry one value, different writers
    // different values.
    bool explains(const std::vector<std::string> &lines) const {
        std::vector<std::vector<std::regex>> res;
        for (const auto &w : writers) {
            res.emplace_back();
            for (const auto &s : w.steps)
                res.back().emplace_back(s.pattern);
        }
        state st{std::vector<size_t>(writers.size(), 0), std::vector<opt>(writers.size()),
                 std::vector<opt>(writers.size())};
        return walk(lines, res, 0, st);
    }

  private:
    using opt = std::optional<unsigned long>;
    struct state {
        std::vector<size_t> pos;
        std::vector<opt> id, x;
    };

    bool walk(const std::vector<std::string> &lines,
              const std::vector<std::vector<std::regex>> &res, size_t n, state &st) const {
        if (n == lines.size()) {
            for (size_t w = 0; w < writers.size(); w++)
                if (st.pos[w] != writers[w].steps.size())
                    return false;
            return true;
        }
        for (size_t w = 0; w < writers.size(); w++) {
            size_t p = st.pos[w];
            std::smatch m;
            if (p == writers[w].steps.size() || !std::regex_match(lines[n], m, res[w][p]))
                continue;
            state next = st;
            next.pos[w]++;
            char group = writers[w].steps[p].group;
            if (group == 'i') {
                unsigned long id = std::stoul(m[1]);
                if (st.id[w] && *st.id[w] != id)
                    continue;
                bool taken = false;
                for (size_t o = 0; o < writers.size(); o++)
                    taken = taken || (o != w && st.id[o] == id);
                if (taken)
                    continue;
                next.id[w] = id;
            } else if (group == 'x') {
                next.x[w] = std::stoul(m[1], nullptr, 16);
            }
            if (x_below_own_id && next.id[w] && next.x[w] &&
                !(*next.x[w] < *next.id[w] && *next.id[w] - *next.x[w] < (1ul << 20)))
                continue;
            if (walk(lines, res, n + 1, next))
                return true;
        }
        return false;
    }
};

} // namespace demo_test
