#pragma once

#include "core/transaction.h"

namespace WorkOrderWrites {

// Runs `work` in a TransactionScope and commits it.
template <typename Work> Status inScope(Work work)
{
    TransactionScope scope;
    if (!scope.started())
        return scope.started();
    if (Status s = work(); !s)
        return s;
    return scope.commit();
}

} // namespace WorkOrderWrites
