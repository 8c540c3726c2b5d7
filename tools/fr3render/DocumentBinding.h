#pragma once

#include "data/TUserDataset.h"
#include "report/model/Report.h"

#include <memory>
#include <string>
#include <vector>

// Binds a data document (the data script's JSON) into a loaded report as the program's data
// binding does: the " Recibidas" variables from "params", the " Internas" ones from "consts"
// (values between apostrophes) and one query dataset per member of "qry". The datasets are
// owned by `datasets` and must outlive the report's use of them. Problems of the query step go
// to `messages`, one line each.
void bindDataDocument(velkaro::report::Report& report, std::string document,
                      std::vector<std::unique_ptr<TUserDataset>>& datasets,
                      std::vector<std::string>& messages);
