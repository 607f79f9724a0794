#pragma once

#include <QStringList>
#include <array>
#include <functional>

class UserRights;

// The program's 19 reports, in the dashboard navigator's order: group, caption, the right that
// opens it, the main window's menu commands that open it, and its entry (installed by the
// program with setDashboardEntry). The main window disables the commands of a report the user
// has no right to.
struct Report
{
    const char *group;
    const char *caption;
    bool UserRights::*right;
    std::initializer_list<const char *> menuCommands;
    const char *entry;
};
inline constexpr int kReportCount = 19;
const std::array<Report, kReportCount> &reportTable();

// The report of that caption (letter case significant); null for none.
const Report *findReport(const QString &caption);

// Opens the report when the user holds its right; otherwise tells the user and opens nothing.
// False when nothing was opened.
bool OpenReport(const Report &report);

// Runs a task whose right the user must hold (null: none needed); otherwise tells the user.
bool runWithReportRight(bool UserRights::*right, const std::function<void()> &task);
