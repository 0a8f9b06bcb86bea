// The registry of the lab's policies: one line a policy. Adding a policy is its file and one line
// here (and its declaration); the usage text, the options check and schedcheck's rules all come
// from the policies' records.
#include "policy.h"

#include <cstring>

extern const sched_policy fifo_policy, sjf_policy, pri_policy, rr_policy, stcf_policy, mlfq_policy,
    lottery_policy, stride_policy, cfs_policy, eevdf_policy;

const sched_policy *const policies[] = {
    &fifo_policy, &sjf_policy,     &pri_policy,    &rr_policy,  &stcf_policy,
    &mlfq_policy, &lottery_policy, &stride_policy, &cfs_policy, &eevdf_policy,
};
const int policy_count = sizeof policies / sizeof policies[0];

const sched_policy *find_policy(const char *name) {
    for (int i = 0; i < policy_count; ++i) {
        const sched_policy *p = policies[i];
        if (strcmp(p->name, name) == 0)
            return p;
    }
    return nullptr;
}
