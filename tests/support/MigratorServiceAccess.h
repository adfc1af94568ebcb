#pragma once
// Test hook of the migration service: the tests reach, through this class that the service
// declares its friend, the private helpers that no public operation shows yet (they serve the
// removal and download operations): deleting a path, formatting a byte count, the registered
// uninstall command (whose registry cases the removal's tests cannot all reach), the download
// progress state and its receive-data event (whose calls a real transfer cannot place exactly),
// and the download alone (for the benchmark).

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

#include <cstdint>
#include <string>

class TMigratorServiceTestAccess {
public:
    explicit TMigratorServiceTestAccess(TMigratorService& AService) : F(AService) {}

    void DeletarArquivo(const std::string& APath) { F.DeletarArquivo(APath); }
    static std::string FormatarTamanho(std::int64_t ABytes) { return TMigratorService::FormatarTamanho(ABytes); }
    static std::string GetDesinstaladorRegistro() { return TMigratorService::GetDesinstaladorRegistro(); }
    std::int64_t UltimoBloco() const { return F.FUltimoBloco; }
    void BaixarArquivo(const std::string& AUrl, const std::string& AFileName) { F.BaixarArquivo(AUrl, AFileName); }
    void OnDownloadProgresso(std::int64_t AContentLength, std::int64_t AReadCount) {
        F.OnDownloadProgresso(AContentLength, AReadCount);
    }

private:
    TMigratorService& F;
};
