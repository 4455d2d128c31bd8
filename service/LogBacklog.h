#pragma once

#include "velmux.pb.h"

#include <deque>
#include <vector>

// The most recent log lines, replayed to every client that opens the log
// stream. Bounded, so a long-running service does not grow.
class LogBacklog {
public:
    explicit LogBacklog(std::size_t capacity)
        : m_capacity(capacity)
    {
    }

    void append(const Log &line)
    {
        m_lines.push_back(line);
        if (m_lines.size() > m_capacity)
            m_lines.pop_front();
    }
    void clear() { m_lines.clear(); }
    std::vector<Log> lines() const { return { m_lines.begin(), m_lines.end() }; }

private:
    std::size_t m_capacity;
    std::deque<Log> m_lines;
};
