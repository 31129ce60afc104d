#pragma once
// What the records of a converted layout cannot express, counted by kind in
// the order first met, each kind with the first example met.

#include <string>
#include <vector>

class ConversionLimits {
public:
    void note(const std::string &what, const std::string &example);
    // One line per kind: "count × what (e.g. example)".
    std::vector<std::string> lines() const;

private:
    struct Kind {
        std::string what;
        std::string example;
        int count;
    };
    std::vector<Kind> m_kinds;
};
