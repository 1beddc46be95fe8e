#include "platform/DataSet.h"

#include <stdexcept>

// Placeholder until the table component is built: every operation refuses.
namespace platform {

namespace {
[[noreturn]] void NotBuilt() { throw std::logic_error("the table component is not built yet"); }
}  // namespace

struct DataSet::Impl {
  std::vector<FieldDef> defs;
  std::string file;
};

const std::string& Field::FieldName() const { NotBuilt(); }
FieldType Field::DataType() const { NotBuilt(); }
bool Field::IsNull() const { NotBuilt(); }
std::string Field::AsString() const { NotBuilt(); }
void Field::SetAsString(const std::string&) { NotBuilt(); }
int32_t Field::AsInteger() const { NotBuilt(); }
void Field::SetAsInteger(int64_t) { NotBuilt(); }
double Field::AsFloat() const { NotBuilt(); }
void Field::SetAsFloat(double) { NotBuilt(); }
void Field::Clear() { NotBuilt(); }

DataSet::DataSet(std::string, std::vector<FieldDef> defs) : impl_(new Impl{std::move(defs), {}}) {}
DataSet::~DataSet() = default;
const std::vector<FieldDef>& DataSet::FieldDefs() const { return impl_->defs; }
void DataSet::SetIndexFieldName(const std::string&) {}
void DataSet::LoadFromFile(const std::string&) { NotBuilt(); }
void DataSet::SaveToFile(const std::string&) { NotBuilt(); }
bool DataSet::Modified() const { return false; }
const std::string& DataSet::FileName() const { return impl_->file; }
DataSet::State DataSet::GetState() const { return State::Browse; }
int DataSet::RecordCount() const { NotBuilt(); }
int DataSet::RecNo() const { NotBuilt(); }
bool DataSet::IsEmpty() const { NotBuilt(); }
bool DataSet::Eof() const { NotBuilt(); }
bool DataSet::Bof() const { NotBuilt(); }
void DataSet::First() { NotBuilt(); }
void DataSet::Next() { NotBuilt(); }
void DataSet::Prior() { NotBuilt(); }
void DataSet::Last() { NotBuilt(); }
void DataSet::MoveBy(int) { NotBuilt(); }
void DataSet::SetRecNo(int) { NotBuilt(); }
void DataSet::Append() { NotBuilt(); }
void DataSet::Insert() { NotBuilt(); }
void DataSet::Edit() { NotBuilt(); }
void DataSet::Post() { NotBuilt(); }
void DataSet::Cancel() { NotBuilt(); }
void DataSet::Delete() { NotBuilt(); }
void DataSet::EmptyDataSet() { NotBuilt(); }
void DataSet::Recreate() { NotBuilt(); }
bool DataSet::FindKey(int64_t) { NotBuilt(); }
Field DataSet::FieldByName(const std::string&) { NotBuilt(); }
std::optional<Field> DataSet::FindField(const std::string&) { NotBuilt(); }
Field DataSet::Fields(int) { NotBuilt(); }
int DataSet::FieldCount() const { return static_cast<int>(impl_->defs.size()); }
int DataSet::Subscribe(std::function<void()>) { return 0; }
void DataSet::Unsubscribe(int) {}
void DataSet::SaveAllModified(const std::function<void(const std::string&)>&) {}

std::string FloatToStr(double) { NotBuilt(); }
std::optional<double> StrToFloat(const std::string&) { NotBuilt(); }
std::optional<int64_t> StrToInt(const std::string&) { NotBuilt(); }
char DecimalSeparator() { return '.'; }

}  // namespace platform
