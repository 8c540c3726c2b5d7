// Where the cups-pdf test queues leave the PDFs of printed jobs.
#pragma once

#include <filesystem>

namespace velkaro::testing {

// cups-pdf's output folder ("Out" of its configuration, ${HOME} being this user's).
std::filesystem::path cupsPdfFolder();

// The complete PDF cups-pdf wrote for a job ("...-job_<id>.pdf"); waits up to 60 s, then empty.
std::filesystem::path waitForJobFile(int job);

} // namespace velkaro::testing
