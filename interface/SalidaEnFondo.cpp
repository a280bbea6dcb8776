#include "SalidaEnFondo.h"

#include "runtime/CodePage.h"

namespace nmplimo {

SalidaEnFondo::SalidaEnFondo(ArchivoSalida& salida, const rt::CodePage& cp, bool json)
    : mSalida(salida), mCp(cp), mJson(json), mLote(std::make_unique<Lote>()) {
    mLote->registros.resize(kPorLote);
}

SalidaEnFondo::~SalidaEnFondo() {
    {
        const std::lock_guard l(mM);
        mFin = true;
    }
    mHayLote.notify_one();
    if (mHilo.joinable()) mHilo.join();
}

void SalidaEnFondo::escribir(Lote& lote) {
    for (size_t i = 0; i < lote.usados; ++i) {
        mTexto.resize(0);
        qsizetype r;
        if (mJson) {
            if (mEscritos) mTexto += QLatin1String("},{\r\n");
            agregarParesJson(lote.registros[i], mTexto);
            r = mSalida.writeText(mTexto, mCp);
        } else {
            agregarLineaPlana(lote.registros[i], mTexto);
            r = mSalida.writeLine(mTexto, mCp);
        }
        if (r > 0) {
            mReemplazados += r;
            ++mAfectados;
        }
        mEscritos = true;
    }
    lote.usados = 0;
}

std::unique_ptr<SalidaEnFondo::Lote> SalidaEnFondo::loteLibre(std::unique_lock<std::mutex>& l) {
    if (mLibres.empty() && mCreados < kLotes) {
        ++mCreados;
        auto lote = std::make_unique<Lote>();
        lote->registros.resize(kPorLote);
        return lote;
    }
    mLoteLibre.wait(l, [&] { return !mLibres.empty() || mFallo; });
    if (mFallo) std::rethrow_exception(mFallo);
    auto lote = std::move(mLibres.back());
    mLibres.pop_back();
    return lote;
}

void SalidaEnFondo::confirmar() {
    if (++mLote->usados < kPorLote) return;
    std::unique_lock l(mM);
    if (mFallo) std::rethrow_exception(mFallo);
    if (!mHilo.joinable()) mHilo = std::thread([this] { bucle(); });
    mPendientes.push_back(std::move(mLote));
    mHayLote.notify_one();
    mLote = loteLibre(l);
}

void SalidaEnFondo::terminar() {
    {
        std::unique_lock l(mM);
        mLoteLibre.wait(l, [&] { return (mPendientes.empty() && !mOcupado) || mFallo; });
        if (mFallo) std::rethrow_exception(mFallo);
    }
    // The last, partial batch: the thread is idle, so this one writes it.
    escribir(*mLote);
}

void SalidaEnFondo::bucle() {
    std::unique_lock l(mM);
    for (;;) {
        mHayLote.wait(l, [&] { return !mPendientes.empty() || mFin; });
        if (mFin) return;
        std::unique_ptr<Lote> lote = std::move(mPendientes.front());
        mPendientes.pop_front();
        mOcupado = true;
        l.unlock();
        std::exception_ptr fallo;
        try {
            escribir(*lote);
        } catch (...) {
            fallo = std::current_exception();
        }
        l.lock();
        mOcupado = false;
        if (fallo) {
            mFallo = fallo;
            mPendientes.clear();
            lote->usados = 0;
        }
        mLibres.push_back(std::move(lote));
        mLoteLibre.notify_all();
    }
}

} // namespace nmplimo
