# Field cipher of the authentication engine against OpenSSL's single DES (ECB).
find_package(OpenSSL REQUIRED)
cvn_bench(authcipher SOURCES ${CMAKE_CURRENT_LIST_DIR}/authcipher.cpp DEPS pnx_auth_engine OpenSSL::Crypto)
