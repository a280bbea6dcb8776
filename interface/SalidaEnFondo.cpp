#include "SalidaEnFondo.h"

#include "runtime/CodePage.h"

namespace nmplimo {

SalidaEnFondo::SalidaEnFondo(ArchivoSalida& salida, const FormatoSalida& formato, Anotacion anotar)
    : mSalida(salida), mFormato(formato), mCp(formato.paginaCodigos()), mSeparador(formato.separador()),
      mAnotar(std::move(anotar)), mLote(loteNuevo()),
      mTrabajo([this](std::unique_ptr<Lote>& lote) { escribir(*lote); }, 1) {}

std::unique_ptr<SalidaEnFondo::Lote> SalidaEnFondo::loteNuevo() {
    auto lote = std::make_unique<Lote>();
    lote->registros.resize(kPorLote);
    lote->naturalezas.resize(kPorLote);
    return lote;
}

void SalidaEnFondo::escribir(Lote& lote) {
    const size_t usados = lote.usados;
    lote.usados = 0;
    for (size_t i = 0; i < usados; ++i) {
        mTexto.resize(0);
        if (mHayRegistros) mTexto += mSeparador;
        mFormato.agregarRegistro(lote.registros[i], mTexto);
        mSalida.writeText(mTexto, mCp);
        mHayRegistros = true;
        if (mAnotar) mAnotar(lote.registros[i], lote.naturalezas[i]);
    }
}

void SalidaEnFondo::vigente() const {
    if (mFallo) std::rethrow_exception(mFallo);
}

void SalidaEnFondo::confirmar(rt::RunSummary::Nature naturaleza) {
    vigente();
    mLote->naturalezas[mLote->usados] = naturaleza;
    if (++mLote->usados < kPorLote) return;
    try {
        // The batch is handed over even when the worker then refuses it: it is gone.
        mTrabajo.give(std::move(mLote));
    } catch (...) {
        mFallo = std::current_exception();
        throw;
    }
    // At most three batches live: this one, one waiting and one being written.
    if (!mTrabajo.takeBack(mLote)) mLote = loteNuevo();
}

void SalidaEnFondo::terminar() {
    vigente();
    try {
        mTrabajo.wait();
        // The last, partial batch: the thread is idle, so this one writes it.
        escribir(*mLote);
    } catch (...) {
        mFallo = std::current_exception();
        throw;
    }
}

} // namespace nmplimo
