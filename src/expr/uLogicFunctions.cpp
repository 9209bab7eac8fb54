#include "expr/uLogicFunctions.h"

#include "expr/uNamespace.h"

namespace lentiva {

namespace {

const char16_t* const Logic = u"Logic";

// The accumulator starts as the first argument, unrounded; every further
// argument m replaces each element e by R(e) OP R(m) on 64-bit integers.
template <typename Op> void Fold(TVectorArgs Args, TVector& R, Op Step) {
  R.clear();
  if (Args.empty()) return;
  R = Args[0];
  for (size_t k = 1; k < Args.size(); ++k) {
    const long double m = First(Args[k]);
    for (long double& e : R) e = (long double)Step(RoundHalfAway64(e), m);
  }
}

// Counts of 64 or more shift everything out.
uint64_t ShiftCount(long double M) {
  return uint64_t(RoundHalfAway64(M)) & 255u;
}

void FnFalse(TVector& R) {
  R = One(0);
}
void FnTrue(TVector& R) {
  R = One(1);
}

void FnShl(TVectorArgs Args, TVector& R) {
  Fold(Args, R, [](int64_t e, long double m) {
    const uint64_t n = ShiftCount(m);
    return n >= 64 ? int64_t(0) : int64_t(uint64_t(e) << n);
  });
}

void FnShr(TVectorArgs Args, TVector& R) {
  Fold(Args, R, [](int64_t e, long double m) {
    const uint64_t n = ShiftCount(m);
    return n >= 64 ? int64_t(0) : int64_t(uint64_t(e) >> n);
  });
}

void FnAnd(TVectorArgs Args, TVector& R) {
  Fold(Args, R, [](int64_t e, long double m) { return e & RoundHalfAway64(m); });
}

void FnOr(TVectorArgs Args, TVector& R) {
  Fold(Args, R, [](int64_t e, long double m) { return e | RoundHalfAway64(m); });
}

void FnXor(TVectorArgs Args, TVector& R) {
  Fold(Args, R, [](int64_t e, long double m) { return e ^ RoundHalfAway64(m); });
}

// Each step ors, then keeps only the complement of the first element.
void FnNor(TVectorArgs Args, TVector& R) {
  R.clear();
  if (Args.empty()) return;
  R = Args[0];
  for (size_t k = 1; k < Args.size(); ++k) {
    const int64_t m = RoundHalfAway64(First(Args[k]));
    for (long double& e : R) e = (long double)(RoundHalfAway64(e) | m);
    R = One((long double)~RoundHalfAway64(First(R)));
  }
}

// The second operand rounds halves to even here, unlike the other folds.
void FnXnor(TVectorArgs Args, TVector& R) {
  Fold(Args, R, [](int64_t e, long double m) { return ~(e ^ RoundHalfEven64(m)); });
}

} // namespace

void RegisterLogicFunctions() {
  const std::u16string wiki = u"https://en.wikipedia.org/wiki/";
  RegisterFunction(Logic, u"false", FnFalse, wiki + u"Boolean_data_type");
  RegisterFunction(Logic, u"true", FnTrue, wiki + u"Boolean_data_type");
  RegisterFunction(Logic, u"shl", FnShl, wiki + u"Logical_shift");
  RegisterFunction(Logic, u"shr", FnShr, wiki + u"Logical_shift");
  RegisterFunction(Logic, u"and", FnAnd, wiki + u"Bitwise_operation#AND");
  RegisterFunction(Logic, u"or", FnOr, wiki + u"Bitwise_operation#OR");
  RegisterFunction(Logic, u"nor", FnNor, wiki + u"Logical_NOR");
  RegisterFunction(Logic, u"xor", FnXor, wiki + u"Bitwise_operation#XOR");
  RegisterFunction(Logic, u"xnor", FnXnor, wiki + u"XNOR_gate");
}

} // namespace lentiva
