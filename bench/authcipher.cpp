// Throughput of the field cipher (three DES passes per 8 bytes, 24-byte blocks with
// exchanged words, 0xFF padding) against OpenSSL's single DES in ECB mode over the same
// bytes. The cipher should reach at least a quarter of single DES's rate.
// scripts/bench compares: BM_FieldCipher against BM_OpenSslSingleDesEcb
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "auth/engine/TripleDes.h"

namespace {

std::vector<uint8_t> Input(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
  return v;
}

void BM_FieldCipher(benchmark::State& state) {
  auto in = Input(static_cast<size_t>(state.range(0)));
  TripleDes des;
  KeyFromText(des, "ReversedSessionKey", TripleDes::kEncrypt);
  for (auto _ : state) {
    std::vector<uint8_t> out;
    benchmark::DoNotOptimize(des.Process(in.data(), in.size(), &out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSslSingleDesEcb(benchmark::State& state) {
  auto in = Input(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> out(in.size());
  DES_cblock key = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  DES_key_schedule ks;
  DES_set_key_unchecked(&key, &ks);
  for (auto _ : state) {
    for (size_t off = 0; off + 8 <= in.size(); off += 8) {
      DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(in.data() + off),
                      reinterpret_cast<DES_cblock*>(out.data() + off), &ks, DES_ENCRYPT);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Sizes that are whole 24-byte blocks: a login field, a token, and 64 KiB.
BENCHMARK(BM_FieldCipher)->Arg(48)->Arg(312)->Arg(65544);
BENCHMARK(BM_OpenSslSingleDesEcb)->Arg(48)->Arg(312)->Arg(65544);

}  // namespace

BENCHMARK_MAIN();
