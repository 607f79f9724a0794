#pragma once

#include "admin/userrights.h"
#include "core/result.h"

#include <QString>
#include <array>

// The stored rights of one user, as the roles screen reads and writes them: all 28 together,
// each column holding "1" (granted) or "0" (refused).
namespace UserRoles {

using Rights = std::array<bool, kUserRightCount>;

// The user's rights in catalogue order; a column holding anything but "1" (NULL included)
// reads as refused, as at log-in. Fails with number 3021 when there is no such user.
Result<Rights> readRights(const QString &userName);

// Writes all 28 columns of the user's row, through gcnMain. Fails with number 3021 when there
// is no such user.
Status saveRights(const QString &userName, const Rights &rights);

} // namespace UserRoles
