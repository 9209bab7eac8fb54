/*
 * Keeps the process-wide table of callable names. Each RegisterFunction overload records its
 * argument count and hands the entry to Register, which creates the registry on first use and
 * stores the entry in the slot its case-blind key selects. FindFunction looks a name up by that
 * key and checks the count, and CallFunction then calls the union member that ArgCount selects
 * with a fresh result vector. The registry owns the entries and deletes them on replacement, on
 * ReleaseFunctions and when the static pointer is destroyed at exit.
 */
#include "expr/uNamespace.h"

#include <iterator>
#include <memory>
#include <stdexcept>

#include "util/uHashTable.h"
#include "util/uStrings.h"

namespace lentiva {

namespace {

// The table holds owned TFunction pointers. Created at the first registration
// rather than by a static constructor, so registration works whatever the
// order in which the program's modules are initialised.
class TRegistry {
public:
  // The table holds pointers to the functions.
  TRegistry()
      : FTable(int32_t(FunctionSlots), sizeof(TFunction*)) {} // NOLINT(bugprone-sizeof-expression)
  ~TRegistry() { Clear(); }

  // Any entry already in slot Key mod FunctionSlots is deleted first, so a later registration in
  // the same slot replaces it: keys 5 and 10245 both land in slot 5.
  void Add(TFunction* Entry) {
    const uint32_t key = FunctionKey(Entry->Name);
    if (TFunction** slot = SlotOf(key)) {
      delete *slot;
      *slot = nullptr;
    }
    FTable.Add(key, &Entry);
  }

  const TFunction* Find(uint32_t Key) {
    void* value = FTable.Find(Key);
    // The table returns the address of the stored pointer, hence the double indirection; null
    // means no entry.
    return value ? *static_cast<TFunction**>(value) : nullptr;
  }

  std::vector<const TFunction*> All() {
    std::vector<const TFunction*> all;
    for (uint32_t i = 0; i < FunctionSlots; ++i)
      if (TFunction** slot = static_cast<TFunction**>(FTable.Get(int32_t(i))); slot && *slot)
        all.push_back(*slot);
    return all;
  }

  // Deletes the entries but keeps the table, so registration can start again afterwards.
  void Clear() {
    for (uint32_t i = 0; i < FunctionSlots; ++i) {
      if (TFunction** slot = static_cast<TFunction**>(FTable.Get(int32_t(i)))) {
        delete *slot;
        *slot = nullptr;
      }
    }
  }

private:
  TFunction** SlotOf(uint32_t Key) {
    return static_cast<TFunction**>(FTable.Get(int32_t(Key % FunctionSlots)));
  }

  THashTable FTable;
};

// Stays null until the first Register; FindFunction, RegisteredFunctions and ReleaseFunctions
// treat null as an empty registry.
std::unique_ptr<TRegistry>& Registry() {
  static std::unique_ptr<TRegistry> registry;
  return registry;
}

void Register(std::u16string_view Group, std::u16string_view Name, int32_t ArgCount,
              TFunctionAddress Address, std::u16string_view Description) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<TRegistry>();
  registry->Add(new TFunction{std::u16string(Name), std::u16string(Group), ArgCount, Address,
                              std::u16string(Description)});
}

// Tests only the union member that ArgCount selects; every count outside 0..3, -1 included, means
// FN.
bool HasAddress(const TFunction& F) {
  switch (F.ArgCount) {
  case 0:
    return F.Address.F0 != nullptr;
  case 1:
    return F.Address.F1 != nullptr;
  case 2:
    return F.Address.F2 != nullptr;
  case 3:
    return F.Address.F3 != nullptr;
  default:
    return F.Address.FN != nullptr;
  }
}

} // namespace

uint32_t FunctionKey(std::u16string_view Name) {
  // Names are short: capitalise them on the stack, this runs for every call.
  char16_t buffer[32];
  std::u16string upper;
  char16_t* out = buffer;
  // Names longer than 32 characters are capitalised in a heap string instead.
  if (Name.size() > std::size(buffer)) {
    upper.resize(Name.size());
    out = upper.data();
  }
  for (size_t i = 0; i < Name.size(); ++i) {
    const char16_t c = Name[i];
    // Only ASCII a..z are raised, so "sin" and "SIN" share a key while other letters keep their
    // case.
    out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
  }
  return StringHash(std::u16string_view(out, Name.size()));
}

void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction0 Address,
                      std::u16string_view Description) {
  Register(Group, Name, 0, {.F0 = Address}, Description);
}

void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction1 Address,
                      std::u16string_view Description) {
  Register(Group, Name, 1, {.F1 = Address}, Description);
}

void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction2 Address,
                      std::u16string_view Description) {
  Register(Group, Name, 2, {.F2 = Address}, Description);
}

void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunction3 Address,
                      std::u16string_view Description) {
  Register(Group, Name, 3, {.F3 = Address}, Description);
}

void RegisterFunction(std::u16string_view Group, std::u16string_view Name, TFunctionN Address,
                      std::u16string_view Description) {
  Register(Group, Name, -1, {.FN = Address}, Description);
}

const TFunction* FindFunction(std::u16string_view Name, int32_t ArgCount) {
  auto& registry = Registry();
  if (!registry) return nullptr;
  const TFunction* f = registry->Find(FunctionKey(Name));
  if (!f) return nullptr;
  // FindFunction("max", 5) returns an entry registered for any count, while an entry taking 2
  // asked for 3 gives null.
  if (ArgCount == -1 || f->ArgCount == -1 || f->ArgCount == ArgCount) return f;
  return nullptr;
}

TVector CallFunction(std::u16string_view Name, TVectorArgs Args) {
  const TFunction* f = FindFunction(Name, int32_t(Args.size()));
  TVector result;
  if (!f || !HasAddress(*f)) return result;
  // FindFunction matched the count, so Args holds every vector the chosen case reads; the
  // overloads register only 0..3 and -1.
  switch (f->ArgCount) {
  case 0:
    f->Address.F0(result);
    break;
  case 1:
    f->Address.F1(Args[0], result);
    break;
  case 2:
    f->Address.F2(Args[0], Args[1], result);
    break;
  case 3:
    f->Address.F3(Args[0], Args[1], Args[2], result);
    break;
  case -1:
    f->Address.FN(Args, result);
    break;
  default:
    throw std::logic_error("Invalid number of function arguments.");
  }
  return result;
}

std::vector<const TFunction*> RegisteredFunctions() {
  auto& registry = Registry();
  return registry ? registry->All() : std::vector<const TFunction*>{};
}

void ReleaseFunctions() {
  // Only the entries go; the registry object stays for later registrations.
  if (auto& registry = Registry()) registry->Clear();
}

} // namespace lentiva
