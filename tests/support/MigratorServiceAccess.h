#pragma once
// Test hook of the migration service: the tests reach its private helpers through this class,
// which the service declares its friend.

#include "migrator/TovraRirorizaRazuvaza.Service.h"

#include <cstdint>
#include <exception>
#include <string>

class TMigratorServiceTestAccess {
public:
    explicit TMigratorServiceTestAccess(TMigratorService& AService) : F(AService) {}

    [[noreturn]] void RegistrarErro(const std::string& APrefixo, const std::exception& E) { F.RegistrarErro(APrefixo, E); }
    void DeletarArquivo(const std::string& APath) { F.DeletarArquivo(APath); }
    static std::string FormatarTamanho(std::int64_t ABytes) { return TMigratorService::FormatarTamanho(ABytes); }
    static bool ArquivoEmUso(const std::string& AFileName) { return TMigratorService::ArquivoEmUso(AFileName); }
    std::int64_t UltimoBloco() const { return F.FUltimoBloco; }

private:
    TMigratorService& F;
};
